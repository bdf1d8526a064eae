#pragma once
#include "platform/physics/Collider.h"

namespace cf {

// A capsule along the local y axis: a cylinder with a half sphere at each end. A height below
// twice the radius makes it a sphere.
class CapsuleCollider : public Collider {
  public:
    float radius = 0.5f;
    float height = 2;  // end to end

    ColliderShape Shape() const override;
    static void Describe(Fields<CapsuleCollider>& f);
};

}  // namespace cf
