#pragma once
#include <memory>

#include "platform/AnalyticsService.h"
#include "platform/AudioService.h"
#include "platform/HapticThrottle.h"
#include "platform/HapticsService.h"
#include "platform/SocialService.h"

namespace cf {

class Storage;
class Trace;

// The outside services of one engine. The defaults record every call in the trace and, for the
// publisher services, as JSON lines in the data folder's events/ folder.
class Services {
  public:
    void InstallDefaults(Storage& storage, Trace& trace);

    std::unique_ptr<HapticsService> haptics;
    // The game asks here; what it lets through reaches haptics at the end of each frame.
    HapticThrottle hapticThrottle;
    std::unique_ptr<AudioService> audio;
    std::unique_ptr<SocialService> social;
    std::unique_ptr<AnalyticsService> analytics;
};

}  // namespace cf
