#pragma once
// The shared collider fields; included by the collider types' field declarations only.
#include "platform/ComponentRegistry.h"
#include "platform/physics/Collider.h"

namespace cf {

template <class T>
void Collider::DescribeCommon(Fields<T>& f) {
    f.Field("enabled", static_cast<bool T::*>(&Collider::enabled_),
            "Whether the collider takes part in contacts, collisions and ray casts.")
        .Field("isTrigger", static_cast<bool T::*>(&Collider::isTrigger),
               "Reports contacts and lets bodies pass through.")
        .Field("center", static_cast<Vec3 T::*>(&Collider::center),
               "Offset of the volume in the object's local space.");
}

}  // namespace cf
