/*
 * Holds at most one waiting ask and plays it from EndFrame, timing the gap on a clock summed from
 * the frame times it is given.
 */
#include "platform/HapticThrottle.h"

#include "platform/Json.h"
#include "platform/Trace.h"

namespace cf {

int HapticThrottle::Strength(HapticTypes type) {
    switch (type) {
        case HapticTypes::Selection:
            return 0;
        case HapticTypes::LightImpact:
            return 1;
        case HapticTypes::MediumImpact:
            return 2;
        case HapticTypes::HeavyImpact:
            return 3;
        case HapticTypes::Success:
            return 4;
        case HapticTypes::Failure:
            return 5;
    }
    return 0;
}

void HapticThrottle::Ask(HapticTypes type) {
    if (trace_)
        trace_->Emit("haptic_asked", {{"kind", HapticTypeName(type)}, {"held", held_}});
    if (held_)
        return;
    // On a tie the earlier ask stays.
    if (!waiting_ || Strength(type) > Strength(*waiting_))
        waiting_ = type;
}

void HapticThrottle::EndFrame(double realSeconds, HapticsService& out) {
    if (realSeconds > 0)
        now_ += realSeconds;
    if (!waiting_)
        return;
    // The ask is kept, not dropped, and a stronger one may still replace it: after a vibration at
    // 1.00, one asked at 1.05 waits for the first frame ending from about 1.09 on.
    if (last_ && now_ - *last_ < kWindow)
        return;
    const HapticTypes type = *waiting_;
    waiting_.reset();
    last_ = now_;
    out.Play(type);
}

}  // namespace cf
