/*
 * Publishes the rig's switch and aim target as data; the cast makes the inherited flag's pointer
 * one of this class.
 */
#include "platform/AnimationRig.h"

#include "platform/ComponentRegistry.h"

namespace cf {

void AnimationRig::Describe(Fields<AnimationRig>& f) {
    f.Field("enabled", static_cast<bool AnimationRig::*>(&AnimationRig::enabled_),
            "Whether the rig adjusts the pose.")
        .Field("target", &AnimationRig::target, "The object the rig aims at; none for no aim.");
}

}  // namespace cf
