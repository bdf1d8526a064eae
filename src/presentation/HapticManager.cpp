/*
 * Sends each kind of haptic request through one gate, Play, which drops it when there is no
 * profile or its vibration switch is off and otherwise asks the current engine's throttle.
 */
#include "presentation/HapticManager.h"

#include "persistence/GameData.h"
#include "platform/Engine.h"

namespace cf {

void HapticManager::Play(HapticTypes type) {
    GameData* data = GameData::Instance();
    if (!data || !data->userData.vibration)
        return;
    Engine::Current().services.hapticThrottle.Ask(type);
}

// Does not look at the vibration switch, so a hold can be released even after vibration was turned
// off.
void HapticManager::HoldForLevelLoad(bool held) {
    Engine::Current().services.hapticThrottle.SetHeld(held);
}

void HapticManager::HapticMedium() {
    Play(HapticTypes::MediumImpact);
}
void HapticManager::HapticLight() {
    Play(HapticTypes::LightImpact);
}
void HapticManager::HapticLevelPassed() {
    Play(HapticTypes::Success);
}
void HapticManager::HapticGameOver() {
    Play(HapticTypes::Failure);
}
void HapticManager::HapticHeavy() {
    Play(HapticTypes::HeavyImpact);
}
void HapticManager::HapticSuperLight() {
    Play(HapticTypes::Selection);
}

}  // namespace cf
