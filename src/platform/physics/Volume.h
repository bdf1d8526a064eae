#pragma once
#include <optional>

#include "platform/Types.h"
#include "platform/physics/Collider.h"

namespace cf {

// A collider's volume placed in the world, with exact overlap and ray tests. Spheres and
// capsules are segments (a sphere's of zero length) swept by a radius.
struct Volume {
    ColliderShape::Kind kind = ColliderShape::Kind::None;
    Vec3 center = Vec3(0);
    Quat rotation = Quat(1, 0, 0, 0);
    Vec3 halfExtents = Vec3(0);  // box
    float radius = 0;            // sphere and capsule
    float halfLength = 0;        // capsule: half the distance between its end centres, along y

    struct RayHit {
        float distance;
        Vec3 normal;
    };

    // Touching counts as overlapping.
    bool Overlaps(const Volume& other) const;
    // The first point where a ray (unit direction) enters the volume within maxDistance; a ray
    // starting inside meets nothing.
    std::optional<RayHit> Raycast(const Vec3& origin, const Vec3& direction,
                                  float maxDistance) const;
};

}  // namespace cf
