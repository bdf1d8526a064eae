#pragma once
#include "platform/Component.h"
#include "platform/Ref.h"

namespace cf {

template <class T>
class Fields;
class GameObject;

// Procedural adjustments of a posed figure (aiming, looking at); the renderer applies them
// towards the target while enabled. Known in data as RigBuilder.
class AnimationRig : public Component {
  public:
    Ref<GameObject> target;

    static void Describe(Fields<AnimationRig>& f);
};

}  // namespace cf
