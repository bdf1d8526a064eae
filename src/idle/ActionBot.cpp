#include "idle/ActionBot.h"

namespace cf {

void ActionBot::StartCheckCoint() {}
IdleComponent ActionBot::GetActionComponents() const {
    return IdleComponent{};
}
void ActionBot::SetActionComponents(const IdleComponent&) {}
void ActionBot::ArrowTutorial(bool) {}

}  // namespace cf
