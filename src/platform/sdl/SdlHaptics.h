#pragma once
#include <memory>
#include <string>

#include "platform/HapticsService.h"

namespace cf {

// A short rumble: strength 0..1 for some milliseconds.
struct Rumble {
    float strength = 0;
    unsigned milliseconds = 0;
};

// How each pattern feels on a rumble motor: impacts from light to heavy grow in both.
Rumble RumbleOf(HapticTypes type);

// Haptics through the first SDL haptic device or rumbling game controller, when one exists;
// without one it only hands the call on. Every call is also handed on to the service it wraps
// (the recording one), so the trace still shows it.
class SdlHaptics : public HapticsService {
  public:
    SdlHaptics();
    ~SdlHaptics() override;
    SdlHaptics(const SdlHaptics&) = delete;
    SdlHaptics& operator=(const SdlHaptics&) = delete;

    void Play(HapticTypes type) override;
    bool hasDevice() const;
    void Wrap(std::unique_ptr<HapticsService> wrapped) { wrapped_ = std::move(wrapped); }
    std::unique_ptr<HapticsService> TakeWrapped() { return std::move(wrapped_); }

  private:
    struct Device;
    std::unique_ptr<HapticsService> wrapped_;
    std::unique_ptr<Device> device_;
};

}  // namespace cf
