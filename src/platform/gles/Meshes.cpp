#include "platform/gles/Meshes.h"

#include <array>
#include <cmath>
#include <map>
#include <utility>

namespace cf {

namespace {

constexpr float kPi = 3.14159265358979f;

void Quad(MeshData& m, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
}

MeshData BoxMesh() {
    MeshData m;
    const std::array<Vec3, 6> normals{Vec3(1, 0, 0),  Vec3(-1, 0, 0), Vec3(0, 1, 0),
                                      Vec3(0, -1, 0), Vec3(0, 0, 1),  Vec3(0, 0, -1)};
    for (const Vec3& n : normals) {
        const Vec3 u = std::fabs(n.y) > 0.5f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
        const Vec3 v = glm::cross(n, u);
        const auto base = static_cast<std::uint32_t>(m.vertices.size());
        for (const Vec2 c : {Vec2(-1, -1), Vec2(1, -1), Vec2(1, 1), Vec2(-1, 1)})
            m.vertices.push_back({(n + u * c.x + v * c.y) * 0.5f, n});
        Quad(m, base, base + 1, base + 2, base + 3);
    }
    return m;
}

// Latitude rings from the top pole down; each ring's height is shifted by lift(ring), so a
// capsule is a sphere split at its equator.
template <class Lift>
MeshData RoundMesh(int stacks, int slices, Lift lift, bool splitEquator) {
    MeshData m;
    std::vector<std::pair<int, float>> rings;  // ring index on the sphere, height shift
    for (int j = 0; j <= stacks; ++j) {
        rings.push_back({j, lift(j)});
        if (splitEquator && j == stacks / 2)
            rings.push_back({j, lift(j + 1)});
    }
    const int perRing = slices + 1;
    for (const auto& [j, shift] : rings) {
        const float phi = kPi * static_cast<float>(j) / static_cast<float>(stacks);
        for (int i = 0; i <= slices; ++i) {
            const float th = 2 * kPi * static_cast<float>(i) / static_cast<float>(slices);
            const Vec3 n(std::sin(phi) * std::cos(th), std::cos(phi), std::sin(phi) * std::sin(th));
            m.vertices.push_back({n * 0.5f + Vec3(0, shift, 0), n});
        }
    }
    for (size_t r = 0; r + 1 < rings.size(); ++r)
        for (int i = 0; i < slices; ++i) {
            const auto a = static_cast<std::uint32_t>(r * perRing + i);
            const auto b = static_cast<std::uint32_t>((r + 1) * perRing + i);
            Quad(m, a, a + 1, b + 1, b);
        }
    return m;
}

MeshData CylinderMesh(int slices) {
    MeshData m;
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i <= slices; ++i) {
            const float th = 2 * kPi * static_cast<float>(i) / static_cast<float>(slices);
            const Vec3 n(std::cos(th), 0, std::sin(th));
            m.vertices.push_back({n * 0.5f + Vec3(0, side ? -1 : 1, 0), n});
        }
    for (int i = 0; i < slices; ++i) {
        const auto a = static_cast<std::uint32_t>(i);
        const auto b = static_cast<std::uint32_t>(i + slices + 1);
        Quad(m, a, a + 1, b + 1, b);
    }
    for (const float y : {1.0f, -1.0f}) {
        const auto centre = static_cast<std::uint32_t>(m.vertices.size());
        m.vertices.push_back({Vec3(0, y, 0), Vec3(0, y, 0)});
        for (int i = 0; i <= slices; ++i) {
            const float th = 2 * kPi * static_cast<float>(i) / static_cast<float>(slices);
            m.vertices.push_back(
                {Vec3(std::cos(th) * 0.5f, y, std::sin(th) * 0.5f), Vec3(0, y, 0)});
        }
        for (int i = 0; i < slices; ++i) {
            const auto a = centre + 1 + static_cast<std::uint32_t>(i);
            m.indices.insert(m.indices.end(), {centre, a, a + 1});
        }
    }
    return m;
}

MeshData FlatMesh(const Vec3& u, const Vec3& v, const Vec3& normal) {
    MeshData m;
    for (const Vec2 c : {Vec2(-1, -1), Vec2(1, -1), Vec2(1, 1), Vec2(-1, 1)})
        m.vertices.push_back({(u * c.x + v * c.y) * 0.5f, normal});
    Quad(m, 0, 1, 2, 3);
    return m;
}

const std::map<std::string, MeshId>& UnitNames() {
    static const std::map<std::string, MeshId> names{
        {"box", kBox},           {"cube", kBox},    {"sphere", kSphere}, {"capsule", kCapsule},
        {"cylinder", kCylinder}, {"plane", kPlane}, {"quad", kQuad}};
    return names;
}

}  // namespace

MeshData BuildMesh(MeshId id) {
    const auto round = [](int) { return 0.0f; };
    const auto capsule = [](int ring) { return ring <= 4 ? 0.5f : -0.5f; };
    // Few rings: hundreds of figures are drawn each frame, and they are small on screen.
    switch (id) {
        case kBox:
            return BoxMesh();
        case kSphere:
            return RoundMesh(6, 10, round, false);
        case kCapsule:
            return RoundMesh(8, 12, capsule, true);
        case kCylinder:
            return CylinderMesh(12);
        case kPlane:
            return FlatMesh(Vec3(1, 0, 0), Vec3(0, 0, 1), Vec3(0, 1, 0));
        case kDisc: {
            MeshData m;
            constexpr int kSlices = 16;
            m.vertices.push_back({Vec3(0), Vec3(0, 1, 0)});
            for (int i = 0; i <= kSlices; ++i) {
                const float th = 2 * kPi * static_cast<float>(i) / kSlices;
                m.vertices.push_back({Vec3(std::cos(th), 0, std::sin(th)) * 0.5f, Vec3(0, 1, 0)});
            }
            for (std::uint32_t i = 1; i <= kSlices; ++i)
                m.indices.insert(m.indices.end(), {0, i, i + 1});
            return m;
        }
        case kQuad:
        case kMeshCount:
            break;
    }
    return FlatMesh(Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, -1));
}

bool IsUnitMeshName(const std::string& name) {
    return UnitNames().count(name) > 0;
}

MeshShape ShapeOfMesh(const std::string& name, MeshId fallback) {
    if (const auto it = UnitNames().find(name); it != UnitNames().end())
        return MeshShape{it->second};
    // Stand-ins for the game's named meshes, sized to the figure they belong to.
    static const std::map<std::string, MeshShape> named{
        {"fighter_head", {kSphere, Vec3(0), Vec3(0.5f)}},
        {"coin", {kCylinder, Vec3(0), Vec3(0.8f, 0.06f, 0.8f)}},
        {"sword", {kBox, Vec3(0, 0, 0.35f), Vec3(0.08f, 0.08f, 0.9f)}},
        {"bow", {kBox, Vec3(0), Vec3(0.06f, 0.9f, 0.1f)}},
        {"mjolnir", {kBox, Vec3(0, 0, 0.3f), Vec3(0.3f, 0.22f, 0.3f)}},
        {"spike_ball", {kSphere, Vec3(0), Vec3(1)}},
        {"arrow", {kBox, Vec3(0), Vec3(0.06f, 0.06f, 0.8f)}},
        {"saw_base", {kBox, Vec3(0, 0.15f, 0), Vec3(0.5f, 0.3f, 1.2f)}},
        {"saw_blade", {kBox, Vec3(0), Vec3(1.5f, 1.5f, 0.1f)}},
        {"post", {kCylinder, Vec3(0), Vec3(0.3f, 0.5f, 0.3f)}},
        {"spinner_blades", {kBox, Vec3(0), Vec3(2, 0.25f, 0.25f)}},
        {"spike_block", {kBox, Vec3(0, 0.5f, 0), Vec3(1)}},
        {"hammer_arm", {kBox, Vec3(0), Vec3(0.2f, 4, 0.2f)}},
        {"hammer_head", {kBox, Vec3(0), Vec3(1.2f)}},
        {"hammer_frame", {kBox, Vec3(0, 5.2f, 0), Vec3(3.6f, 0.3f, 0.3f)}},
    };
    if (const auto it = named.find(name); it != named.end())
        return it->second;
    return MeshShape{fallback};
}

Vec4 MaterialColor(const std::string& name, const Color& tint) {
    static const std::map<std::string, Vec3> base{
        {"BotBlue", Vec3(0.25f, 0.5f, 0.95f)},   {"BotRed", Vec3(0.92f, 0.27f, 0.22f)},
        {"BotHelmet", Vec3(0.7f, 0.72f, 0.78f)}, {"BotMetal", Vec3(0.82f, 0.84f, 0.88f)},
        {"Brick", Vec3(0.74f, 0.38f, 0.27f)},    {"Steel", Vec3(0.58f, 0.61f, 0.67f)},
        {"Road", Vec3(0.38f, 0.39f, 0.44f)},     {"Blade", Vec3(0.85f, 0.86f, 0.9f)},
        {"Wood", Vec3(0.56f, 0.39f, 0.22f)},     {"BotDead", Vec3(1)},
        {"Finish", Vec3(0.3f, 1, 0.45f)},        {"CellGlow", Vec3(1)},
    };
    const auto it = base.find(name);
    const Vec3 b = it == base.end() ? Vec3(1) : it->second;
    return Vec4(b.x * tint.r, b.y * tint.g, b.z * tint.b, tint.a);
}

}  // namespace cf
