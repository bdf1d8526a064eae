/*
 * Passes haptics to the wrapped service, dropping them without one, and queries SDL without
 * starting it.
 */
#include "platform/sdl/SdlHaptics.h"

#include <SDL.h>

namespace cf {

void SdlHaptics::Play(HapticTypes type) {
    if (wrapped_)
        wrapped_->Play(type);
}

bool SdlHaptics::RumbleSubsystemsRunning() {
    return SDL_WasInit(SDL_INIT_HAPTIC | SDL_INIT_GAMECONTROLLER) != 0;
}

}  // namespace cf
