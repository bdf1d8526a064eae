/*
 * Fills the service slots that are still empty with defaults built on the given trace and storage,
 * so a service set beforehand stays in place.
 */
#include "platform/Services.h"

#include "platform/headless/RecordingServices.h"

namespace cf {

void Services::InstallDefaults(Storage& storage, Trace& trace) {
    if (!haptics)
        haptics = std::make_unique<RecordingHaptics>(trace);
    hapticThrottle.SetTrace(&trace);
    if (!audio)
        audio = std::make_unique<RecordingAudio>(trace);
    if (!social)
        social = std::make_unique<EmbeddedSocial>(storage, trace);
    if (!analytics)
        analytics = std::make_unique<EmbeddedAnalytics>(storage, trace);
}

}  // namespace cf
