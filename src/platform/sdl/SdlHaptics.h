#pragma once
#include <memory>

#include "platform/HapticsService.h"

namespace cf {

// The window's haptics. A haptic is asked for by its type alone; SDL offers rumble motors and
// plain vibrations only, never a typed haptic, so nothing is played on them (no fallback to a
// rumble or a game controller) and every call is handed on to the service it wraps (the
// recording one), so the trace still shows it.
class SdlHaptics : public HapticsService {
  public:
    SdlHaptics() = default;
    SdlHaptics(const SdlHaptics&) = delete;
    SdlHaptics& operator=(const SdlHaptics&) = delete;

    void Play(HapticTypes type) override;
    void Wrap(std::unique_ptr<HapticsService> wrapped) { wrapped_ = std::move(wrapped); }
    std::unique_ptr<HapticsService> TakeWrapped() { return std::move(wrapped_); }

    // Whether SDL's haptic or game-controller subsystem is running in this process.
    static bool RumbleSubsystemsRunning();

  private:
    std::unique_ptr<HapticsService> wrapped_;
};

}  // namespace cf
