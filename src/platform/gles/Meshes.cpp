/*
 * Builds simple shapes in code as vertex and index lists, and turns the names used by the data
 * into one of those shapes or into a colour. BuildMesh works from its id alone and touches no GL
 * and no shared state. The name look-ups read the art catalogue of whichever engine is current at
 * the time of the call, so the same name can give another answer once another engine is current.
 */
#include "platform/gles/Meshes.h"

#include <array>
#include <cmath>
#include <map>
#include <utility>

#include "platform/ArtCatalog.h"
#include "platform/Engine.h"

namespace cf {

namespace {

constexpr float kPi = 3.14159265358979f;

// Two triangles that share the diagonal a to c, so the corners must come in order round the edge:
// 0, 1, 2, 3 gives 0 1 2 and 0 2 3.
void Quad(MeshData& m, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
}

// Each face has four vertices of its own, 24 in all, because a corner shared by three faces could
// hold only one normal.
MeshData BoxMesh() {
    MeshData m;
    const std::array<Vec3, 6> normals{Vec3(1, 0, 0),  Vec3(-1, 0, 0), Vec3(0, 1, 0),
                                      Vec3(0, -1, 0), Vec3(0, 0, 1),  Vec3(0, 0, -1)};
    for (const Vec3& n : normals) {
        // The helper axis must not be parallel to n, or the cross product would be zero: the two y
        // faces take x, the others y.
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
        // The equator is laid down twice, at both shifts, and the quads between the two rings are
        // the capsule's straight side: with 8 stacks ring 4 comes at +0.5 and again at -0.5, which
        // gives a height of 2.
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
    // The caps repeat the rim with vertical normals, since the side's vertices already hold
    // outward ones. Each is a fan round its centre.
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
    // Ring 4 is the equator of the 8 stacks asked for below; the two numbers must change together.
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
            // Vertex 0 is the centre and 1 to 17 the rim, whose last repeats the first, so i + 1
            // stays in range at i = 16.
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

namespace {
// The stand-ins and base colours come from the art catalogue of the loaded data.
const ArtCatalog* Art() {
    // Null while no engine is current, so callers need a way on without a catalogue.
    return Engine::HasCurrent() ? &Engine::Current().templates.art() : nullptr;
}
}  // namespace

MeshShape ShapeOfMesh(const std::string& name, MeshId fallback) {
    if (const auto it = UnitNames().find(name); it != UnitNames().end())
        return MeshShape{it->second};
    const ArtCatalog* art = Art();
    const ArtCatalog::Mesh* m = art ? art->FindMesh(name) : nullptr;
    // Unknown names, figures and a missing catalogue all end in the fallback, with no offset and a
    // scale of 1.
    if (!m || m->shape == ArtCatalog::Shape::Figure)
        return MeshShape{fallback};
    // at() throws for a shape that is not listed, so a new catalogue shape needs an entry here;
    // Figure has returned above.
    static const std::map<ArtCatalog::Shape, MeshId> ids{
        {ArtCatalog::Shape::Box, kBox},         {ArtCatalog::Shape::Sphere, kSphere},
        {ArtCatalog::Shape::Capsule, kCapsule}, {ArtCatalog::Shape::Cylinder, kCylinder},
        {ArtCatalog::Shape::Plane, kPlane},     {ArtCatalog::Shape::Quad, kQuad}};
    return MeshShape{ids.at(m->shape), m->offset, m->size};
}

// Channels are multiplied and alpha is the tint's alone: base 0.5 under tint 0.5 gives 0.25. An
// unknown name counts as white, which leaves the tint as it is.
Vec4 MaterialColor(const std::string& name, const Color& tint) {
    const ArtCatalog* art = Art();
    const Vec3* base = art ? art->FindMaterial(name) : nullptr;
    const Vec3 b = base ? *base : Vec3(1);
    return Vec4(b.x * tint.r, b.y * tint.g, b.z * tint.b, tint.a);
}

}  // namespace cf
