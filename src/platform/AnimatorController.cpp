/*
 * Declares the state machine as a required field of the controller file. Animator::Load reads it
 * by the name "stateMachine", so the two names must agree.
 */
#include "platform/AnimatorController.h"

#include "platform/ComponentRegistry.h"

namespace cf {

void AnimatorController::Describe(Fields<AnimatorController>& f) {
    f.Field("stateMachine", &AnimatorController::stateMachine,
            "{\"states\": [names, the first is the entry], \"transitions\": [{\"from\": state or "
            "\"Any\", \"to\": state, \"trigger\": name, \"bool\": name, \"value\": bool}], "
            "\"events\": [{\"state\": state, \"component\": type, \"method\": name}]}.")
        .Required();
}

}  // namespace cf
