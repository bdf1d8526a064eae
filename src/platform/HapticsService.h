#pragma once

namespace cf {

enum class HapticTypes { Selection, LightImpact, MediumImpact, HeavyImpact, Success, Failure };

const char* HapticTypeName(HapticTypes t);

// Plays one haptic pattern; a backend without a device only records it.
class HapticsService {
  public:
    virtual ~HapticsService() = default;
    virtual void Play(HapticTypes type) = 0;
};

}  // namespace cf
