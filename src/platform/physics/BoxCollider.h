#pragma once
#include "platform/physics/Collider.h"

namespace cf {

// A box, its faces along the object's local axes.
class BoxCollider : public Collider {
  public:
    Vec3 size = Vec3(1);  // full extents

    ColliderShape Shape() const override;
    static void Describe(Fields<BoxCollider>& f);
};

}  // namespace cf
