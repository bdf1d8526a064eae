/*
 * Turns the bytes of a .glb into one merged triangle list, a skeleton and clips, and later samples
 * those clips into joint matrices. FromGlb checks the bytes, has tinygltf parse them and hands the
 * result to a Reader, which takes the skeleton first because vertices and clips refer to its
 * joints. Accessor data comes in through ReadFloats, which draws on one budget for the whole
 * model. A failed load leaves the output model empty. To draw a figure, Pose must run before Skin,
 * which multiplies the matrices Pose made.
 */
#include "platform/Model.h"

#include <fstream>  // tinygltf's writer names file streams even without its file calls

// The models carry their colours in their vertices: no images, so no image decoder. A model
// is one .glb, so the parser is given no file calls at all: no URI in it can open a file.
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define TINYGLTF_NO_FS
#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <map>

#include "platform/GlbFile.h"

namespace cf {

namespace {

// What one model may unpack to. The largest shipped model has some 2,400 vertices; one whose
// nodes place a mesh over and over, or whose clips read the same keys again and again, would
// otherwise grow far past the file that describes it.
constexpr size_t kMaxVertices = 1u << 18;
constexpr size_t kMaxFloatsRead = 1u << 22;
// Models are in metres about their origin, the largest some 6 across; this far, or farther, and
// the bounds and the poses stop being numbers.
constexpr float kMaxReach = 1000;

// Callers with a Vec3 pass 0 as w, which leaves the answer to the other three.
bool Finite(const Vec4& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

// An accessor's elements as floats, `width` per element; integer components as they are
// (normalized ones mapped to 0..1, signed ones to -1..1). False when it does not fit the file or
// would take more than `budget` floats, which it then lowers by what it read (to 0 when it would
// run over).
bool ReadFloats(const tinygltf::Model& m, int index, int width, std::vector<float>& out,
                size_t& budget) {
    if (index < 0 || index >= static_cast<int>(m.accessors.size()))
        return false;
    const tinygltf::Accessor& a = m.accessors[static_cast<size_t>(index)];
    // The element type must have exactly the width asked for, such as 3 for VEC3 or 16 for MAT4.
    // An accessor without a buffer view is refused too.
    if (tinygltf::GetNumComponentsInType(static_cast<uint32_t>(a.type)) != width ||
        a.bufferView < 0 || a.bufferView >= static_cast<int>(m.bufferViews.size()))
        return false;
    const tinygltf::BufferView& v = m.bufferViews[static_cast<size_t>(a.bufferView)];
    if (v.buffer < 0 || v.buffer >= static_cast<int>(m.buffers.size()))
        return false;
    const std::vector<unsigned char>& data = m.buffers[static_cast<size_t>(v.buffer)].data;
    const int size = tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(a.componentType));
    if (size <= 0)
        return false;
    const size_t element = static_cast<size_t>(size) * static_cast<size_t>(width);
    // A stride of 0 means the elements are packed with no gap.
    const size_t stride = v.byteStride ? v.byteStride : element;
    const size_t start = v.byteOffset + a.byteOffset;
    // The last element needs only its own bytes, not a whole stride: three float VEC3s at stride
    // 16 end at 16 * 2 + 12 = 44, not 48. The end must lie within both the buffer and the view.
    if (a.count > 0 && (start + stride * (a.count - 1) + element > data.size() ||
                        start + stride * (a.count - 1) + element > v.byteOffset + v.byteLength))
        return false;
    // Tested before the resize, so a refused accessor costs no memory. With 10 floats left and
    // width 3, a count of 3 passes and leaves 1, while a count of 4 fails. The 0 is what Fail
    // looks for to report the budget as the reason.
    if (a.count > budget / static_cast<size_t>(width)) {
        budget = 0;
        return false;
    }
    budget -= a.count * static_cast<size_t>(width);
    out.resize(a.count * static_cast<size_t>(width));
    for (size_t i = 0; i < a.count; ++i)
        for (int c = 0; c < width; ++c) {
            const unsigned char* p =
                data.data() + start + stride * i + static_cast<size_t>(c * size);
            float f = 0;
            switch (a.componentType) {
                case TINYGLTF_COMPONENT_TYPE_FLOAT:
                    // Copied byte by byte because the data need not be aligned for a float.
                    std::memcpy(&f, p, 4);
                    break;
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                    f = a.normalized ? *p / 255.0f : *p;
                    break;
                // Signed normalized values (quantised normals): -1 has two codes.
                case TINYGLTF_COMPONENT_TYPE_BYTE: {
                    std::int8_t s = 0;
                    std::memcpy(&s, p, 1);
                    // -128 / 127 is about -1.008, so it is raised to -1, the same as -127.
                    f = a.normalized ? std::max(s / 127.0f, -1.0f) : s;
                    break;
                }
                case TINYGLTF_COMPONENT_TYPE_SHORT: {
                    std::int16_t s = 0;
                    std::memcpy(&s, p, 2);
                    f = a.normalized ? std::max(s / 32767.0f, -1.0f) : s;
                    break;
                }
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                    std::uint16_t u = 0;
                    std::memcpy(&u, p, 2);
                    f = a.normalized ? u / 65535.0f : u;
                    break;
                }
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
                    std::uint32_t u = 0;
                    std::memcpy(&u, p, 4);
                    // A float holds whole numbers exactly up to 2^24, far above kMaxVertices, so
                    // an index that names a real vertex comes through unchanged.
                    f = static_cast<float>(u);
                    break;
                }
                default:
                    return false;
            }
            if (!std::isfinite(f))
                return false;
            out[i * static_cast<size_t>(width) + static_cast<size_t>(c)] = f;
        }
    return true;
}

// A node's placement in its parent's frame. A full matrix wins over separate translation, rotation
// and scale; parts that are absent keep their identity values. glTF and glm both store matrices
// column by column, so the 16 numbers are copied in order.
Mat4 LocalMatrix(const tinygltf::Node& n) {
    if (n.matrix.size() == 16) {
        Mat4 m(1);
        for (int i = 0; i < 16; ++i)
            glm::value_ptr(m)[i] = static_cast<float>(n.matrix[static_cast<size_t>(i)]);
        return m;
    }
    Vec3 t(0), s(1);
    Quat r(1, 0, 0, 0);
    if (n.translation.size() == 3)
        t = Vec3(n.translation[0], n.translation[1], n.translation[2]);
    // glTF stores x, y, z, w but this constructor takes w first: [0, 0, 0, 1] becomes Quat(1, 0,
    // 0, 0).
    if (n.rotation.size() == 4)
        r = Quat(static_cast<float>(n.rotation[3]), static_cast<float>(n.rotation[0]),
                 static_cast<float>(n.rotation[1]), static_cast<float>(n.rotation[2]));
    if (n.scale.size() == 3)
        s = Vec3(n.scale[0], n.scale[1], n.scale[2]);
    // Read from the right: a point is scaled, then rotated, then moved.
    return glm::translate(Mat4(1), t) * glm::mat4_cast(r) * glm::scale(Mat4(1), s);
}

// One conversion from a parsed glTF to a Model. It holds references to its input, output and error
// text, so those must outlive it, and it serves a single Read, as the budget and the joint map
// carry over. It writes straight into the output, which may be half filled after a failure.
class Reader {
  public:
    Reader(const tinygltf::Model& m, Model& out, std::string& error)
        : m_(m), out_(out), error_(error) {}

    bool Read() {
        // Only the first skin is used. It goes before the nodes because Node asks whether there
        // are joints and Primitive checks joint numbers against their count.
        if (!m_.skins.empty() && !Skeleton(m_.skins.front()))
            return false;
        // Static models bake their nodes' placement into the vertices; a skinned one's mesh
        // node is ignored, as glTF says, the joints place it.
        std::vector<bool> seen(m_.nodes.size(), false);
        // A file that names no default scene gets its first one.
        const int sceneIndex = m_.defaultScene >= 0 ? m_.defaultScene : 0;
        if (sceneIndex < static_cast<int>(m_.scenes.size())) {
            for (const int n : m_.scenes[static_cast<size_t>(sceneIndex)].nodes)
                if (!Node(n, Mat4(1), seen, 0))
                    return false;
        } else {
            for (size_t n = 0; n < m_.nodes.size(); ++n)
                if (!Node(static_cast<int>(n), Mat4(1), seen, 0))
                    return false;
        }
        // Each index was checked against its primitive's vertices, so having indices also means
        // Bounds has vertices to measure.
        if (out_.indices.empty())
            return Fail("no triangles");
        // Without joints the clips have nothing to move and are not read.
        for (const tinygltf::Animation& a : m_.animations)
            if (!out_.joints.empty() && !Clip(a))
                return false;
        Bounds();
        return true;
    }

  private:
    // Returns false so that callers can fail in one statement. ReadFloats reports only false, so a
    // budget of 0 replaces the caller's reason, which would otherwise blame the wrong thing.
    bool Fail(const std::string& why) {
        error_ = budget_ == 0 ? "unpacks to more than " + std::to_string(kMaxFloatsRead) +
                                    " values: more than any model of this game"
                              : why;
        return false;
    }

    // Fills the joints in the skin's order, then links them to their parents. The limit of 255
    // keeps joint numbers within the std::uint8_t that a vertex stores.
    bool Skeleton(const tinygltf::Skin& skin) {
        if (skin.joints.empty() || skin.joints.size() > 255)
            return Fail("a skin needs 1 to 255 joints");
        std::vector<float> ibm;
        // The matrices are optional: without them each joint keeps the identity. When given, there
        // must be one per joint.
        if (skin.inverseBindMatrices >= 0 &&
            (!ReadFloats(m_, skin.inverseBindMatrices, 16, ibm, budget_) ||
             ibm.size() != skin.joints.size() * 16))
            return Fail("bad inverse bind matrices");
        // The map must be complete before the parent search below; Clip uses it later to find a
        // channel's joint.
        for (size_t i = 0; i < skin.joints.size(); ++i) {
            const int node = skin.joints[i];
            if (node < 0 || node >= static_cast<int>(m_.nodes.size()))
                return Fail("a joint names no node");
            jointOfNode_[node] = static_cast<int>(i);
        }
        for (size_t i = 0; i < skin.joints.size(); ++i) {
            const tinygltf::Node& n = m_.nodes[static_cast<size_t>(skin.joints[i])];
            Model::Joint j;
            j.name = n.name;
            if (n.translation.size() == 3)
                j.translation = Vec3(n.translation[0], n.translation[1], n.translation[2]);
            if (n.rotation.size() == 4)
                j.rotation =
                    Quat(static_cast<float>(n.rotation[3]), static_cast<float>(n.rotation[0]),
                         static_cast<float>(n.rotation[1]), static_cast<float>(n.rotation[2]));
            if (n.scale.size() == 3)
                j.scale = Vec3(n.scale[0], n.scale[1], n.scale[2]);
            if (!Finite(Vec4(j.translation, 0)) || !Finite(Vec4(j.scale, 0)) ||
                !Finite(Vec4(j.rotation.x, j.rotation.y, j.rotation.z, j.rotation.w)))
                return Fail("joint \"" + j.name + "\" is placed at no finite place");
            // Joint i owns 16 floats in a row, so joint 2 takes 32 to 47.
            if (!ibm.empty())
                std::copy(ibm.begin() + static_cast<long>(i * 16),
                          ibm.begin() + static_cast<long>(i * 16 + 16),
                          glm::value_ptr(j.inverseBind));
            out_.joints.push_back(j);
        }
        // glTF nodes list their children, not their parent, so the links are found by going
        // through the children of each node. A joint whose parent node is no joint stays a root,
        // with parent -1.
        for (size_t p = 0; p < m_.nodes.size(); ++p)
            for (const int c : m_.nodes[p].children)
                if (auto it = jointOfNode_.find(c); it != jointOfNode_.end()) {
                    const auto parent = jointOfNode_.find(static_cast<int>(p));
                    if (parent == jointOfNode_.end())
                        continue;
                    // Pose works out the joints in one forward pass and reads the parent's matrix,
                    // which must already be there.
                    if (parent->second >= it->second)
                        return Fail("a skin must list each joint after its parent");
                    out_.joints[static_cast<size_t>(it->second)].parent = parent->second;
                }
        return true;
    }

    // Walks the tree depth first, carrying the placement built up so far, and adds the primitives
    // of each mesh it meets. The depth limit bounds the recursion.
    bool Node(int index, const Mat4& parent, std::vector<bool>& seen, int depth) {
        if (index < 0 || index >= static_cast<int>(m_.nodes.size()) || depth > 64)
            return Fail("a node names no node");
        if (seen[static_cast<size_t>(index)])
            return true;
        // Marked before the children are visited, so a cycle ends when it comes back here, and a
        // node reached twice is added once.
        seen[static_cast<size_t>(index)] = true;
        const tinygltf::Node& n = m_.nodes[static_cast<size_t>(index)];
        const Mat4 world = parent * LocalMatrix(n);
        for (int c = 0; c < 4; ++c)
            if (!Finite(world[c]))
                return Fail("a node is placed at no finite place");
        if (n.mesh >= 0) {
            if (n.mesh >= static_cast<int>(m_.meshes.size()))
                return Fail("a node names no mesh");
            const bool skinned = n.skin >= 0 && !out_.joints.empty();
            // A mesh named by two nodes is added twice, each copy with its own node's placement.
            for (const tinygltf::Primitive& p : m_.meshes[static_cast<size_t>(n.mesh)].primitives)
                if (!Primitive(p, skinned ? Mat4(1) : world, skinned))
                    return false;
        }
        for (const int c : n.children)
            if (!Node(c, world, seen, depth + 1))
                return false;
        return true;
    }

    // Appends one primitive to the model's shared vertices and indices, moving positions and
    // normals by place and multiplying the material's base colour into each vertex.
    bool Primitive(const tinygltf::Primitive& p, const Mat4& place, bool skinned) {
        // glTF's default mode is triangles; -1 is tinygltf's value for a mode that was not set.
        if (p.mode != TINYGLTF_MODE_TRIANGLES && p.mode != -1)
            return Fail("only triangles are drawn");
        // Gives the accessor's index, or -1 when the primitive has no such attribute.
        auto attribute = [&](const char* name) {
            const auto it = p.attributes.find(name);
            return it == p.attributes.end() ? -1 : it->second;
        };
        std::vector<float> pos, nrm, col, tint, joints, weights, idx;
        if (!ReadFloats(m_, attribute("POSITION"), 3, pos, budget_))
            return Fail("a primitive without positions");
        const size_t count = pos.size() / 3;
        if (out_.vertices.size() + count > kMaxVertices)
            return Fail("more than " + std::to_string(kMaxVertices) + " vertices");
        // An absent attribute is fine and leaves v empty, which the vertex loop takes as "keep the
        // default". A present one must match the positions: 100 positions need 300 floats of
        // NORMAL.
        auto optional = [&](const char* name, int width, std::vector<float>& v) {
            const int a = attribute(name);
            if (a < 0)
                return true;
            return ReadFloats(m_, a, width, v, budget_) &&
                   v.size() == count * static_cast<size_t>(width);
        };
        bool ok = optional("NORMAL", 3, nrm) && optional("_TINT", 1, tint) &&
                  optional("JOINTS_0", 4, joints) && optional("WEIGHTS_0", 4, weights);
        const int colors = attribute("COLOR_0");
        // Checked here because the accessor's type is looked up below, before ReadFloats would
        // test the index.
        if (colors >= static_cast<int>(m_.accessors.size()))
            return Fail("a vertex attribute names no accessor");
        if (ok && colors >= 0) {
            // COLOR_0 may be RGB or RGBA. Alpha is dropped, so the vertex loop can count on three
            // floats per colour.
            const int width =
                m_.accessors[static_cast<size_t>(colors)].type == TINYGLTF_TYPE_VEC4 ? 4 : 3;
            ok = optional("COLOR_0", width, col);
            if (ok && width == 4) {
                std::vector<float> rgb;
                for (size_t i = 0; i < count; ++i)
                    rgb.insert(rgb.end(), {col[i * 4], col[i * 4 + 1], col[i * 4 + 2]});
                col = std::move(rgb);
            }
        }
        if (!ok)
            return Fail("a vertex attribute does not match the positions");
        Vec3 base(1);
        if (p.material >= 0 && p.material < static_cast<int>(m_.materials.size())) {
            const auto& f =
                m_.materials[static_cast<size_t>(p.material)].pbrMetallicRoughness.baseColorFactor;
            if (f.size() >= 3)
                base = Vec3(f[0], f[1], f[2]);
        }
        // Taken before any vertex is added: the primitive's own indices count from 0 and are
        // shifted by this.
        const auto first = static_cast<std::uint32_t>(out_.vertices.size());
        // The inverse transpose keeps normals at right angles to the surface under uneven scale.
        // With scale (2, 1, 1), a normal along (1, 1, 0) turns to (0.5, 1, 0), where the plain
        // matrix would give (2, 1, 0).
        const Mat3 normalMatrix = glm::transpose(glm::inverse(Mat3(place)));
        for (size_t i = 0; i < count; ++i) {
            Model::Vertex v;
            v.position = Vec3(place * Vec4(pos[i * 3], pos[i * 3 + 1], pos[i * 3 + 2], 1));
            // A comparison with NaN is false, so the reach test alone would let NaN through.
            if (!Finite(Vec4(v.position, 0)) ||
                glm::any(glm::greaterThan(glm::abs(v.position), Vec3(kMaxReach))))
                return Fail("a vertex lies more than " +
                            std::to_string(static_cast<int>(kMaxReach)) +
                            " from the model's origin");
            if (!nrm.empty()) {
                const Vec3 n =
                    glm::normalize(normalMatrix * Vec3(nrm[i * 3], nrm[i * 3 + 1], nrm[i * 3 + 2]));
                // A zero normal has no direction: it keeps the default, facing up.
                if (Finite(Vec4(n, 0)))
                    v.normal = n;
            }
            if (!col.empty())
                v.color = Vec3(col[i * 3], col[i * 3 + 1], col[i * 3 + 2]);
            v.color *= base;
            if (!tint.empty())
                v.tint = tint[i];
            if (skinned && !joints.empty()) {
                for (int k = 0; k < 4; ++k) {
                    const float j = joints[i * 4 + static_cast<size_t>(k)];
                    // Tested while still a float, before the cast to eight bits could change the
                    // number.
                    if (j < 0 || j >= static_cast<float>(out_.joints.size()))
                        return Fail("a vertex names no joint");
                    v.joints[static_cast<size_t>(k)] = static_cast<std::uint8_t>(j);
                }
                // Without weights the default (1, 0, 0, 0) ties the vertex wholly to its first
                // joint.
                if (!weights.empty())
                    v.weights = Vec4(weights[i * 4], weights[i * 4 + 1], weights[i * 4 + 2],
                                     weights[i * 4 + 3]);
            }
            out_.vertices.push_back(v);
        }
        if (p.indices >= 0) {
            if (!ReadFloats(m_, p.indices, 1, idx, budget_))
                return Fail("bad indices");
        } else {
            // Without indices each three vertices in a row make a triangle: six vertices give 0 to
            // 5, two triangles.
            for (size_t i = 0; i < count; ++i)
                idx.push_back(static_cast<float>(i));
        }
        if (idx.size() % 3 != 0)
            return Fail("indices are not whole triangles");
        for (const float i : idx) {
            if (i < 0 || i >= static_cast<float>(count))
                return Fail("an index past the vertices");
            // With 100 vertices from earlier primitives, index 5 becomes 105.
            out_.indices.push_back(first + static_cast<std::uint32_t>(i));
        }
        return true;
    }

    // Turns one animation into a clip, keeping the channels that move a joint of the skin. A clip
    // left with no channels is still added, with duration 0, so FindClip finds it and Pose gives
    // the rest pose.
    bool Clip(const tinygltf::Animation& a) {
        Model::Clip clip;
        clip.name = a.name;
        for (const tinygltf::AnimationChannel& c : a.channels) {
            const auto joint = jointOfNode_.find(c.target_node);
            if (joint == jointOfNode_.end() || c.sampler < 0 ||
                c.sampler >= static_cast<int>(a.samplers.size()))
                continue;  // moves no joint of the skin
            const tinygltf::AnimationSampler& s = a.samplers[static_cast<size_t>(c.sampler)];
            Model::Channel ch;
            ch.joint = joint->second;
            // Translation and scale have three floats per key; a rotation has four.
            int width = 3;
            if (c.target_path == "translation") {
                ch.path = Model::Channel::Path::Translation;
            } else if (c.target_path == "rotation") {
                ch.path = Model::Channel::Path::Rotation;
                width = 4;
            } else if (c.target_path == "scale") {
                ch.path = Model::Channel::Path::Scale;
            } else {
                // Other targets, such as morph weights, are skipped without failing the model.
                continue;
            }
            std::vector<float> values;
            // Sample reads the first and last key, so there must be at least one, with exactly one
            // value for each time. Cubic spline output has three values per key and is refused by
            // this count.
            if (!ReadFloats(m_, s.input, 1, ch.times, budget_) ||
                !ReadFloats(m_, s.output, width, values, budget_) ||
                values.size() != ch.times.size() * static_cast<size_t>(width) || ch.times.empty())
                return Fail("clip \"" + a.name + "\" has bad keys");
            // Sample finds its keys by binary search, which needs sorted times. Equal neighbours
            // are allowed.
            if (!std::is_sorted(ch.times.begin(), ch.times.end()))
                return Fail("clip \"" + a.name + "\" has keys out of order");
            for (size_t i = 0; i < ch.times.size(); ++i) {
                Vec4 v(0);
                for (int k = 0; k < width; ++k)
                    v[k] = values[i * static_cast<size_t>(width) + static_cast<size_t>(k)];
                ch.values.push_back(v);
            }
            // The clip lasts until the latest key of its channels: channels ending at 1.0 and 1.5
            // give 1.5.
            clip.duration = std::max(clip.duration, ch.times.back());
            clip.channels.push_back(std::move(ch));
        }
        out_.clips.push_back(std::move(clip));
        return true;
    }

    // The centre is the middle of the bounding box, and the radius reaches to the vertex farthest
    // from it. Corners (0, 0, 0) and (2, 4, 0) give the centre (1, 2, 0).
    void Bounds() {
        // Both start far beyond kMaxReach, so the first vertex replaces them.
        Vec3 lo(1e30f), hi(-1e30f);
        for (const Model::Vertex& v : out_.vertices) {
            lo = glm::min(lo, v.position);
            hi = glm::max(hi, v.position);
        }
        out_.centre = (lo + hi) * 0.5f;
        out_.radius = 0;
        for (const Model::Vertex& v : out_.vertices)
            out_.radius = std::max(out_.radius, glm::length(v.position - out_.centre));
        // A posed figure reaches past its rest pose: arms overhead, lying down.
        if (out_.skinned())
            out_.radius *= 1.6f;
    }

    using Mat3 = glm::mat3;
    const tinygltf::Model& m_;
    Model& out_;
    std::string& error_;
    // From a node's index in the file to its joint's index in the skin.
    std::map<int, int> jointOfNode_;
    // Shared by every read of the model, so many small accessors count together, and so does one
    // accessor read many times.
    size_t budget_ = kMaxFloatsRead;
};

// A channel's value at time t, held at the first key before it and at the last key after it. The
// channel must have keys.
Vec4 Sample(const Model::Channel& c, float t) {
    if (t <= c.times.front())
        return c.values.front();
    if (t >= c.times.back())
        return c.values.back();
    // Finds the first key later than t. The two returns above mean there is a key on either side,
    // so i - 1 and i are both valid. With keys at 0, 1 and 2, t = 1.25 gives i = 2 and u = 0.25.
    const auto it = std::upper_bound(c.times.begin(), c.times.end(), t);
    const size_t i = static_cast<size_t>(it - c.times.begin());
    const float t0 = c.times[i - 1], t1 = c.times[i];
    const float u = t1 > t0 ? (t - t0) / (t1 - t0) : 0;
    if (c.path != Model::Channel::Path::Rotation)
        return glm::mix(c.values[i - 1], c.values[i], u);
    const Vec4& a = c.values[i - 1];
    const Vec4& b = c.values[i];
    // slerp turns at an even rate along the shorter arc. The keys hold x, y, z, w, so w is moved
    // to the front for Quat and put back at the end.
    const Quat q = glm::slerp(Quat(a.w, a.x, a.y, a.z), Quat(b.w, b.x, b.y, b.z), u);
    return Vec4(q.x, q.y, q.z, q.w);
}

}  // namespace

bool Model::FromGlb(const std::vector<unsigned char>& bytes, Model& out, std::string& error) {
    out = Model{};
    // Runs ahead of tinygltf, so bytes it refuses never reach the parser.
    if (!GlbFile::Check(bytes, error))
        return false;
    tinygltf::TinyGLTF loader;
    tinygltf::Model m;
    std::string warning;
    if (!loader.LoadBinaryFromMemory(&m, &error, &warning, bytes.data(),
                                     static_cast<unsigned int>(bytes.size()), "")) {
        // The parser can fail without giving a reason, and callers are promised one.
        if (error.empty())
            error = "not a glTF binary";
        return false;
    }
    // Drops whatever text the parser left, so success comes with an empty error.
    error.clear();
    Reader reader(m, out, error);
    if (!reader.Read()) {
        // The Reader may have added vertices or joints before it failed.
        out = Model{};
        return false;
    }
    return true;
}

bool Model::FromFile(const AssetFiles& assets, const std::string& path, Model& out,
                     std::string& error) {
    // Cleared here as well, since a failed read never gets to FromGlb.
    out = Model{};
    std::vector<unsigned char> bytes;
    return GlbFile::Read(assets, path, bytes, error) && FromGlb(bytes, out, error);
}

// With duplicate names the first joint wins; -1 means there is none.
int Model::FindJoint(const std::string& name) const {
    for (size_t i = 0; i < joints.size(); ++i)
        if (joints[i].name == name)
            return static_cast<int>(i);
    return -1;
}

// The pointer is into clips, so it holds only while that vector is unchanged. Null when no clip
// has the name.
const Model::Clip* Model::FindClip(const std::string& name) const {
    for (const Clip& c : clips)
        if (c.name == name)
            return &c;
    return nullptr;
}

float Model::SampleTime(const Clip* clip, float seconds, bool loop) {
    // Written as a negated test so that a NaN duration also gives 0; a duration of 0 would make
    // fmod return NaN.
    if (!clip || !(clip->duration > 0))
        return 0;
    // Times before the start count as 0. For a clip of 2 seconds, 5 gives 1 when looping and 2
    // when held; exactly 2 gives 0 when looping.
    const float at = std::max(seconds, 0.0f);
    return loop ? std::fmod(at, clip->duration) : std::min(at, clip->duration);
}

// Builds each joint's local placement from the rest pose and the clip's channels, then chains them
// from parent to child into model space.
void Model::Pose(const Clip* clip, float seconds, bool loop, std::vector<Mat4>& world) const {
    // Working space kept from pose to pose: a frame poses hundreds of figures.
    thread_local std::vector<Vec3> t, s;
    // One set per thread, so poses made on different threads do not mix.
    thread_local std::vector<Quat> r;
    t.resize(joints.size());
    s.resize(joints.size());
    r.resize(joints.size());
    // The vectors still hold the previous pose, so each joint is set back to rest first; what the
    // clip has no channel for then stays at rest.
    for (size_t i = 0; i < joints.size(); ++i) {
        t[i] = joints[i].translation;
        r[i] = joints[i].rotation;
        s[i] = joints[i].scale;
    }
    if (clip && clip->duration > 0) {
        const float at = SampleTime(clip, seconds, loop);
        // When two channels drive the same part of a joint, the later one wins.
        for (const Channel& c : clip->channels) {
            const Vec4 v = Sample(c, at);
            const auto j = static_cast<size_t>(c.joint);
            if (c.path == Channel::Path::Translation)
                t[j] = Vec3(v);
            else if (c.path == Channel::Path::Scale)
                s[j] = Vec3(v);
            else
                r[j] = glm::normalize(Quat(v.w, v.x, v.y, v.z));
        }
    }
    world.resize(joints.size());
    // Parents come before their children, so world[p] is already this pose's matrix when it is
    // read.
    for (size_t i = 0; i < joints.size(); ++i) {
        const Mat4 local =
            glm::translate(Mat4(1), t[i]) * glm::mat4_cast(r[i]) * glm::scale(Mat4(1), s[i]);
        const int p = joints[i].parent;
        world[i] = p >= 0 ? world[static_cast<size_t>(p)] * local : local;
    }
}

// The inverse bind takes a vertex from the model's frame into the joint's, and the world matrix
// carries it to the posed place. A joint whose world matrix undoes its inverse bind gives the
// identity and leaves its vertices where they are.
void Model::Skin(const std::vector<Mat4>& world, std::vector<Mat4>& skin) const {
    skin.resize(joints.size());
    // Both sizes bound the loop, so a world shorter than the joints is not read past its end.
    for (size_t i = 0; i < joints.size() && i < world.size(); ++i)
        skin[i] = world[i] * joints[i].inverseBind;
}

}  // namespace cf
