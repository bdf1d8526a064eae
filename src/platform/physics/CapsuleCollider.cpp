/*
 * Gives the physics a capsule's volume before scaling and describes its fields after the shared
 * ones.
 */
#include "platform/physics/CapsuleCollider.h"

#include "platform/physics/ColliderFields.h"

namespace cf {

ColliderShape CapsuleCollider::Shape() const {
    // At unit scale, height 2 and radius 0.5 leave a cylinder 1 long.
    return {ColliderShape::Kind::Capsule, Vec3(0), radius, height};
}

void CapsuleCollider::Describe(Fields<CapsuleCollider>& f) {
    DescribeCommon(f);
    f.Field("radius", &CapsuleCollider::radius, "Radius before the object's scale.")
        .Field("height", &CapsuleCollider::height, "Length end to end along the local y axis.");
}

}  // namespace cf
