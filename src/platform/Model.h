#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Types.h"

namespace cf {

class AssetFiles;

// One model read from a glTF 2.0 binary (.glb), on the CPU: its triangles merged into one list
// in the model's frame, the skeleton that skins them and the clips that move the skeleton. The
// renderer uploads it; nothing here knows GL.
//
// A vertex's colour is its base colour times the model's; `tint` says which of its renderer's
// materials tints it too (0 none, 1 the first, 2 the second), from the custom _TINT attribute.
class Model {
  public:
    struct Vertex {
        Vec3 position = Vec3(0);
        Vec3 normal = Vec3(0, 1, 0);
        Vec3 color = Vec3(1);
        float tint = 1;
        std::array<std::uint8_t, 4> joints{};
        Vec4 weights = Vec4(1, 0, 0, 0);
    };
    struct Joint {
        std::string name;
        int parent = -1;  // an index before its own, or -1 for a root
        Vec3 translation = Vec3(0);
        Quat rotation = Quat(1, 0, 0, 0);
        Vec3 scale = Vec3(1);
        Mat4 inverseBind = Mat4(1);
    };
    // Keyframes of one joint's translation, rotation or scale, linearly interpolated.
    struct Channel {
        enum class Path { Translation, Rotation, Scale };
        int joint = 0;
        Path path = Path::Rotation;
        std::vector<float> times;
        std::vector<Vec4> values;  // xyz, or a rotation's xyzw
    };
    struct Clip {
        std::string name;
        float duration = 0;
        std::vector<Channel> channels;
    };

    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<Joint> joints;  // none for a static model
    std::vector<Clip> clips;
    Vec3 centre = Vec3(0);  // of a sphere holding every vertex
    float radius = 0;

    // Reads a .glb; false with the reason for a file that is not one this game can draw.
    static bool FromGlb(const std::vector<unsigned char>& bytes, Model& out, std::string& error);
    // The same for the file at path of the assets.
    static bool FromFile(const AssetFiles& assets, const std::string& path, Model& out,
                         std::string& error);

    bool skinned() const { return !joints.empty(); }
    int FindJoint(const std::string& name) const;
    const Clip* FindClip(const std::string& name) const;

    // The joints' model-space matrices `seconds` into a clip (wrapped when looping, else held
    // at its end); no clip gives the rest pose. One per joint, in joint order.
    void Pose(const Clip* clip, float seconds, bool loop, std::vector<Mat4>& world) const;
    // Where in the clip a pose `seconds` in samples: figures whose clip and sample time agree
    // have the same pose. Zero without a clip.
    static float SampleTime(const Clip* clip, float seconds, bool loop);
    // The skinning matrices of a pose: each joint's world matrix times its inverse bind.
    void Skin(const std::vector<Mat4>& world, std::vector<Mat4>& skin) const;
};

}  // namespace cf
