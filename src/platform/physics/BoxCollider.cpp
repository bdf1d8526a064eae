/*
 * Gives the physics a box's volume before scaling and describes its fields, the ones all colliders
 * share first.
 */
#include "platform/physics/BoxCollider.h"

#include "platform/physics/ColliderFields.h"

namespace cf {

ColliderShape BoxCollider::Shape() const {
    return {ColliderShape::Kind::Box, size, 0, 0};
}

void BoxCollider::Describe(Fields<BoxCollider>& f) {
    DescribeCommon(f);
    f.Field("size", &BoxCollider::size, "Full extents along the local axes.");
}

}  // namespace cf
