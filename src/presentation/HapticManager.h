#pragma once
#include "platform/Behaviour.h"
#include "platform/HapticsService.h"

namespace cf {

// Haptic feedback, asked for only while the profile's vibration switch is on. The haptics
// service decides what is felt (one vibration per short window, the strongest).
class HapticManager : public Behaviour {
  public:
    // While a level is being loaded, what its figures ask for is not felt.
    static void HoldForLevelLoad(bool held);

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
