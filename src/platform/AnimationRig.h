#pragma once
#include "platform/Component.h"
#include "platform/Ref.h"

namespace cf {

template <class T>
class Fields;
class GameObject;

// The hand rig of a figure: switched on while its hand is held up, with the hand target the holder
// moves. It holds state only: nothing bends the figure's pose by it. Known in data as RigBuilder.
class AnimationRig : public Component {
  public:
    Ref<GameObject> target;

    static void Describe(Fields<AnimationRig>& f);
};

}  // namespace cf
