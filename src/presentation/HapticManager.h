#pragma once
#include "platform/Behaviour.h"
#include "platform/HapticsService.h"

namespace cf {

// Haptic feedback, played only while the profile's vibration switch is on.
class HapticManager : public Behaviour {
  public:
    static void HapticMedium();
    static void HapticLight();
    static void HapticLevelPassed();
    static void HapticGameOver();
    static void HapticHeavy();
    static void HapticSuperLight();

  private:
    static void Play(HapticTypes type);
};

}  // namespace cf
