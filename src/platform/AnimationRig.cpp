/*
 * Describes the hand rig's fields; the cast turns the inherited enabled_ member pointer into one
 * of AnimationRig's own type.
 */
#include "platform/AnimationRig.h"

#include "platform/ComponentRegistry.h"

namespace cf {

void AnimationRig::Describe(Fields<AnimationRig>& f) {
    f.Field("enabled", static_cast<bool AnimationRig::*>(&AnimationRig::enabled_),
            "On while the figure's hand is held up.")
        .Field("target", &AnimationRig::target, "The hand target; none for no hand.");
}

}  // namespace cf
