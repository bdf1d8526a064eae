#include "platform/web/WebHaptics.h"

#include <emscripten/emscripten.h>

#include "platform/VibrationPattern.h"

namespace {

// A page may vibrate only once the player has touched it; before that the browser refuses and
// complains, so nothing is asked of it.
// clang-format off (the body is JavaScript)
EM_JS(void, cf_vibrate, (const int* pattern, int count), {
    if (typeof navigator == "undefined" || !navigator.vibrate)
        return;
    if (navigator.userActivation && !navigator.userActivation.hasBeenActive)
        return;
    const steps = [];
    for (let i = 0; i < count; ++i)
        steps.push(HEAP32[(pattern >> 2) + i]);
    try {
        navigator.vibrate(steps);
    } catch (e) {
    }
});
// clang-format on

}  // namespace

namespace cf {

void WebHaptics::Play(HapticTypes type) {
    const std::vector<int> pattern = VibrationPattern(type);
    cf_vibrate(pattern.data(), static_cast<int>(pattern.size()));
    if (wrapped_)
        wrapped_->Play(type);
}

}  // namespace cf
