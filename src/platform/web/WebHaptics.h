#pragma once
#include <memory>

#include "platform/HapticsService.h"

namespace cf {

// Haptics through the browser's Vibration API, where it has one; nothing where it has none.
// Every call is also handed on to the service it wraps (the recording one).
class WebHaptics : public HapticsService {
  public:
    void Play(HapticTypes type) override;
    void Wrap(std::unique_ptr<HapticsService> wrapped) { wrapped_ = std::move(wrapped); }
    std::unique_ptr<HapticsService> TakeWrapped() { return std::move(wrapped_); }

  private:
    std::unique_ptr<HapticsService> wrapped_;
};

}  // namespace cf
