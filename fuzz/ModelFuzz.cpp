// A model file as the art catalogue reads it: a glTF binary, taken whole by Model::FromGlb. The
// input is read twice: as it is, which tries the container's own sizes, and put back together
// around its "BIN" chunk with every length mended, so that a change inside the JSON or the
// binary data reaches the glTF reader instead of stopping at the header. What is accepted
// must be a model the renderer and the animator can use as it stands.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/Model.h"

using namespace cf;

namespace {

void PutWord(std::vector<unsigned char>& out, std::uint32_t w) {
    unsigned char b[4];
    std::memcpy(b, &w, 4);
    out.insert(out.end(), b, b + 4);
}

// The JSON is what lies between the header and the first "BIN\0" marker (less its length
// word; JSON holds no NUL), the binary data what follows it; without a marker, JSON only.
std::vector<unsigned char> Mended(const std::vector<unsigned char>& in) {
    if (in.size() < 20)
        return {};
    static const unsigned char kBin[4] = {'B', 'I', 'N', 0};
    std::size_t marker = 0;
    for (std::size_t i = 24; i + 4 <= in.size(); ++i)
        if (std::memcmp(in.data() + i, kBin, 4) == 0) {
            marker = i;
            break;
        }
    std::vector<unsigned char> json(in.begin() + 20,
                                    marker ? in.begin() + static_cast<long>(marker) - 4 : in.end());
    std::vector<unsigned char> bin;
    if (marker)
        bin.assign(in.begin() + static_cast<long>(marker) + 4, in.end());
    json.resize((json.size() + 3) / 4 * 4, ' ');
    bin.resize((bin.size() + 3) / 4 * 4, 0);
    std::vector<unsigned char> out;
    PutWord(out, 0x46546C67);
    PutWord(out, 2);
    PutWord(out, static_cast<std::uint32_t>(20 + json.size() + (marker ? 8 + bin.size() : 0)));
    PutWord(out, static_cast<std::uint32_t>(json.size()));
    PutWord(out, 0x4E4F534A);
    out.insert(out.end(), json.begin(), json.end());
    if (marker) {
        PutWord(out, static_cast<std::uint32_t>(bin.size()));
        PutWord(out, 0x004E4942);
        out.insert(out.end(), bin.begin(), bin.end());
    }
    return out;
}

bool Finite(const Mat4& m) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (!std::isfinite(m[c][r]))
                return false;
    return true;
}

void Read(const std::vector<unsigned char>& bytes) {
    Model m;
    std::string error;
    if (!Model::FromGlb(bytes, m, error)) {
        fuzz::Require(!error.empty(), "a refused model gave no reason");
        fuzz::Require(m.vertices.empty() && m.indices.empty() && m.joints.empty(),
                      "a refused model kept part of what was read");
        return;
    }
    fuzz::Require(!m.indices.empty() && m.indices.size() % 3 == 0,
                  "an accepted model is not whole triangles");
    for (const std::uint32_t i : m.indices)
        fuzz::Require(i < m.vertices.size(), "an index past the vertices");
    fuzz::Require(std::isfinite(m.radius) && m.radius >= 0, "a bounding sphere of no size");
    for (std::size_t j = 0; j < m.joints.size(); ++j)
        fuzz::Require(m.joints[j].parent < static_cast<int>(j), "a joint before its parent");
    for (const Model::Vertex& v : m.vertices) {
        fuzz::Require(std::isfinite(v.position.x) && std::isfinite(v.position.y) &&
                          std::isfinite(v.position.z),
                      "a vertex at no finite place");
        if (m.skinned())
            for (const auto j : v.joints)
                fuzz::Require(j < m.joints.size(), "a vertex names no joint");
    }
    // Every clip poses the skeleton, within its length and past it, looping or not.
    std::vector<Mat4> world, skin;
    for (const Model::Clip& c : m.clips) {
        for (const Model::Channel& ch : c.channels) {
            fuzz::Require(ch.joint >= 0 && ch.joint < static_cast<int>(m.joints.size()),
                          "a channel moves no joint");
            fuzz::Require(!ch.times.empty() && ch.times.size() == ch.values.size(),
                          "a channel's keys and values differ in number");
        }
        for (const float t : {0.0f, c.duration * 0.5f, c.duration * 3.5f})
            for (const bool loop : {true, false}) {
                m.Pose(&c, t, loop, world);
                m.Skin(world, skin);
                fuzz::Require(world.size() == m.joints.size() && skin.size() == m.joints.size(),
                              "a pose without every joint");
            }
    }
    m.Pose(nullptr, 0, true, world);
    for (const Mat4& w : world)
        fuzz::Require(Finite(w), "a rest pose at no finite place");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<unsigned char> bytes(data, data + size);
    Read(bytes);
    const std::vector<unsigned char> mended = Mended(bytes);
    if (!mended.empty() && mended != bytes)
        Read(mended);
    return 0;
}
