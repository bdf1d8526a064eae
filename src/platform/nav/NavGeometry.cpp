#include <algorithm>
#include <cmath>

#include "platform/nav/NavMeshData.h"

namespace cf {

namespace {
constexpr int kSegments = 12;  // around a round shape
constexpr int kHalfRings = 3;  // from a pole to the equator
constexpr float kPi = 3.14159265358979f;

// Any unit vector at right angles to a unit axis.
Vec3 Perpendicular(const Vec3& axis) {
    const Vec3 other = std::fabs(axis.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
    return glm::normalize(glm::cross(axis, other));
}
}  // namespace

int NavGeometry::AddVertex(const Vec3& v) {
    verts.push_back(v.x);
    verts.push_back(v.y);
    verts.push_back(v.z);
    return static_cast<int>(verts.size() / 3) - 1;
}

void NavGeometry::AddTriangle(int a, int b, int c, bool walk) {
    tris.push_back(a);
    tris.push_back(b);
    tris.push_back(c);
    walkable.push_back(walk ? 1 : 0);
}

void NavGeometry::AddBox(const Vec3& center, const Quat& rotation, const Vec3& half, bool walk) {
    int corner[8];
    for (int i = 0; i < 8; ++i) {
        const Vec3 local((i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y,
                         (i & 4) ? half.z : -half.z);
        corner[i] = AddVertex(center + rotation * local);
    }
    // Each face's corners in order around it; the winding is set from the outward direction,
    // since the slope test reads the up-facing side off it.
    static constexpr int kFaces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                                         {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    auto at = [&](int i) { return Vec3(verts[3 * i], verts[3 * i + 1], verts[3 * i + 2]); };
    for (const auto& f : kFaces) {
        const int q[4] = {corner[f[0]], corner[f[1]], corner[f[2]], corner[f[3]]};
        const Vec3 faceCenter = (at(q[0]) + at(q[1]) + at(q[2]) + at(q[3])) * 0.25f;
        const Vec3 n = glm::cross(at(q[1]) - at(q[0]), at(q[2]) - at(q[0]));
        if (glm::dot(n, faceCenter - center) >= 0) {
            AddTriangle(q[0], q[1], q[2], walk);
            AddTriangle(q[0], q[2], q[3], walk);
        } else {
            AddTriangle(q[0], q[2], q[1], walk);
            AddTriangle(q[0], q[3], q[2], walk);
        }
    }
}

void NavGeometry::AddSphere(const Vec3& center, float radius, bool walk) {
    AddCapsule(center, Vec3(0, 1, 0), radius, 0, walk);
}

void NavGeometry::AddCapsule(const Vec3& center, const Vec3& axis, float radius, float halfLength,
                             bool walk) {
    const Vec3 u = Perpendicular(axis);
    const Vec3 v = glm::cross(axis, u);
    const int top = AddVertex(center + axis * (halfLength + radius));
    // Rings from the top down: the upper half sphere's, then the lower one's from its equator.
    std::vector<int> rings;
    for (int half = 0; half < 2; ++half) {
        const float offset = half == 0 ? halfLength : -halfLength;
        // A sphere's two equators are one.
        const int from = half == 0 ? 1 : (halfLength > 0 ? 0 : 1);
        for (int r = from; r < (half == 0 ? kHalfRings + 1 : kHalfRings); ++r) {
            const float polar = kPi * 0.5f * static_cast<float>(half * kHalfRings + r) / kHalfRings;
            const float h = std::cos(polar) * radius, w = std::sin(polar) * radius;
            rings.push_back(static_cast<int>(verts.size() / 3));
            for (int s = 0; s < kSegments; ++s) {
                const float a = 2 * kPi * static_cast<float>(s) / kSegments;
                AddVertex(center + axis * (offset + h) + (u * std::cos(a) + v * std::sin(a)) * w);
            }
        }
    }
    const int bottom = AddVertex(center - axis * (halfLength + radius));
    // Every triangle here winds the same way round the axis; which way faces out is checked
    // once on the first one.
    auto at = [&](int i) { return Vec3(verts[3 * i], verts[3 * i + 1], verts[3 * i + 2]); };
    const int first = rings.front();
    const Vec3 n = glm::cross(at(first) - at(top), at(first + 1) - at(top));
    const bool flip = glm::dot(n, axis) < 0;
    auto tri = [&](int a, int b, int c) {
        if (flip)
            AddTriangle(a, c, b, walk);
        else
            AddTriangle(a, b, c, walk);
    };
    for (int s = 0; s < kSegments; ++s) {
        const int s1 = (s + 1) % kSegments;
        tri(top, first + s, first + s1);
        for (size_t r = 0; r + 1 < rings.size(); ++r) {
            const int a = rings[r], b = rings[r + 1];
            tri(a + s, b + s, b + s1);
            tri(a + s, b + s1, a + s1);
        }
        const int last = rings.back();
        tri(bottom, last + s1, last + s);
    }
}

}  // namespace cf
