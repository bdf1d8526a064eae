#pragma once
#include "platform/AnimatorStateMachine.h"
#include "platform/Component.h"

namespace cf {

template <class T>
class Fields;

// The root component of an animator controller file (templates/animation/*.json): the state
// machine every Animator naming that file runs a copy of.
class AnimatorController : public Component {
  public:
    AnimatorStateMachine stateMachine;

    static void Describe(Fields<AnimatorController>& f);
};

}  // namespace cf
