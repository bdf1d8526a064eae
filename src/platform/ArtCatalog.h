#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/Model.h"
#include "platform/Types.h"

namespace cf {

class AssetFiles;

// The art the data may use and how the renderer draws it, read from render/art.json of the
// assets folder: every mesh name with its model file (assets/models/*.glb), every material's
// base colour, every animation clip a state may play, the rules by which a figure carries its
// parts, the particle bursts, and the light. Only names it lists pass validation. No GL here:
// the models are read onto the CPU and the renderer uploads them.
class ArtCatalog {
  public:
    struct Mesh {
        std::string model;  // file, relative to the assets folder
        // A figure is grown by this about its feet, one unit below its origin; what it carries
        // grows with it.
        float scale = 1;
        std::map<std::string, std::string> clips;  // state -> the model's clip, where not alike
        std::shared_ptr<const Model> loaded;       // after LoadModels
    };
    // Which joint a figure's child part follows: one held at its side (this far or further off
    // its centre line) the arm's on that side, any other the centre joint.
    struct Figure {
        std::string centreJoint = "spine";
        std::string heldJoints[2] = {"arm_l", "arm_r"};
        float heldOffset = 0.2f;
    };
    // A burst of particles for effects whose object's name contains `match` (the first that
    // matches; an empty match takes any).
    struct Particles {
        std::string match;
        int count = 10;
        Vec4 color = Vec4(1);  // above 1 is brighter than the light alone makes it
        float size = 1;        // times the kind's own size
        float lift = 0;        // drawn this far above the effect's origin
    };
    // A camera shake a moment of the game asks for (see CameraShaker::ShakeOnce).
    struct Shake {
        float magnitude = 0, roughness = 0, fadeIn = 0, fadeOut = 0;
    };
    struct Shakes {
        std::map<std::string, Shake> moments;
        float cooldown = 0.3f;   // seconds after a shake ends before the next may start
        int heavyHit = 1 << 30;  // a battle hit of this much damage or more is heavy
    };
    struct Light {
        Vec3 direction = glm::normalize(Vec3(0.35f, 1.0f, -0.45f));  // towards the sun
        Vec3 sun = Vec3(1.0f, 0.95f, 0.85f);
        Vec3 sky = Vec3(0.55f, 0.65f, 0.8f);     // ambient from above
        Vec3 ground = Vec3(0.35f, 0.3f, 0.25f);  // ambient from below
        Vec3 zenith = Vec3(0.3f, 0.55f, 0.9f);   // the sky's colour overhead
        Vec3 horizon = Vec3(0.75f, 0.85f, 0.95f);
        Vec3 land = Vec3(0.42f, 0.6f, 0.36f);  // the open country round the level
        float fogStart = 40, fogEnd = 160;     // from the camera, to the horizon's colour
        float shadowRange = 30;                // half the side of the square the shadow covers
    };
    // A problem of the file: a JSON Pointer into it and the message.
    using Problem = std::pair<std::string, std::string>;

    // Reads a catalogue, keeping every entry that is well formed and reporting the others.
    static ArtCatalog FromJson(const nlohmann::ordered_json& j, std::vector<Problem>& problems);
    // Reads every mesh's model from the assets; a mesh whose model cannot be read is reported
    // and left out, as are a figure's clip names its model lacks.
    void LoadModels(const AssetFiles& assets, std::vector<Problem>& problems);

    // False until a catalogue was read: then no name is known and nothing is checked.
    bool loaded() const { return loaded_; }
    const Mesh* FindMesh(const std::string& name) const;
    // The base colour a material's own colour tints.
    const Vec3* FindMaterial(const std::string& name) const;
    bool HasClip(const std::string& name) const;
    // Whether a state's clip starts over at its end (else it holds its last pose).
    bool ClipLoops(const std::string& name) const;
    const Figure& figure() const { return figure_; }
    const std::vector<Particles>& particles() const { return particles_; }
    const Light& light() const { return light_; }
    const Shakes& shakes() const { return shakes_; }
    // Differs between any two catalogues read or given models: what was looked up in one is
    // not looked up again while it stays.
    std::uint64_t serial() const { return serial_; }
    // Every model read, once each.
    std::vector<std::shared_ptr<const Model>> models() const;

  private:
    static std::uint64_t NextSerial();
    std::uint64_t serial_ = NextSerial();
    bool loaded_ = false;
    std::map<std::string, Mesh> meshes_;
    std::map<std::string, Vec3> materials_;
    std::map<std::string, bool> clips_;  // name -> loops
    Figure figure_;
    std::vector<Particles> particles_;
    Light light_;
    Shakes shakes_;
};

}  // namespace cf
