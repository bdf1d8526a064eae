#pragma once
#include "platform/physics/Collider.h"

namespace cf {

// A sphere; under a non-uniform scale its radius grows with the largest axis.
class SphereCollider : public Collider {
  public:
    float radius = 0.5f;

    ColliderShape Shape() const override;
    static void Describe(Fields<SphereCollider>& f);
};

}  // namespace cf
