/*
 * Hands out the sphere unscaled and centred on its own origin; the object's scale is not applied
 * here.
 */
#include "platform/physics/SphereCollider.h"

#include "platform/physics/ColliderFields.h"

namespace cf {

ColliderShape SphereCollider::Shape() const {
    return {ColliderShape::Kind::Sphere, Vec3(0), radius, 0};
}

void SphereCollider::Describe(Fields<SphereCollider>& f) {
    DescribeCommon(f);
    f.Field("radius", &SphereCollider::radius, "Radius before the object's scale.");
}

}  // namespace cf
