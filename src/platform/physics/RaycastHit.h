#pragma once
#include "platform/Types.h"
#include "platform/physics/Collider.h"

namespace cf {

// The nearest collider a ray met.
struct RaycastHit {
    Collider* collider = nullptr;
    Vec3 point = Vec3(0);   // world space
    Vec3 normal = Vec3(0);  // of the surface at point, facing the ray
    float distance = 0;     // from the ray's origin

    Transform& transform() const { return collider->transform(); }
};

}  // namespace cf
