#pragma once
#include "idle/IdleComponent.h"
#include "platform/Behaviour.h"

namespace cf {

// An action station of the idle park.
class ActionBot : public Behaviour {
  public:
    void StartCheckCoint();
    IdleComponent GetActionComponents() const;
    void SetActionComponents(const IdleComponent& _idleComponent);
    void ArrowTutorial(bool value);
};

}  // namespace cf
