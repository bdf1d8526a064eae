#include "platform/sdl/SdlHaptics.h"

#include <SDL.h>

#include <algorithm>

namespace cf {

Rumble RumbleOf(HapticTypes type) {
    switch (type) {
        case HapticTypes::Selection:
            return {0.25f, 15};
        case HapticTypes::LightImpact:
            return {0.35f, 25};
        case HapticTypes::MediumImpact:
            return {0.6f, 40};
        case HapticTypes::HeavyImpact:
            return {1.0f, 60};
        case HapticTypes::Success:
            return {0.5f, 80};
        case HapticTypes::Failure:
            return {0.8f, 120};
    }
    return {};
}

struct SdlHaptics::Device {
    bool subsystems = false;
    SDL_Haptic* haptic = nullptr;
    SDL_GameController* controller = nullptr;

    Device() {
        subsystems = SDL_InitSubSystem(SDL_INIT_HAPTIC | SDL_INIT_GAMECONTROLLER) == 0;
        if (!subsystems)
            return;
        for (int i = 0; i < SDL_NumHaptics() && !haptic; ++i) {
            haptic = SDL_HapticOpen(i);
            if (haptic && (!SDL_HapticRumbleSupported(haptic) || SDL_HapticRumbleInit(haptic))) {
                SDL_HapticClose(haptic);
                haptic = nullptr;
            }
        }
        for (int i = 0; i < SDL_NumJoysticks() && !haptic && !controller; ++i)
            if (SDL_IsGameController(i)) {
                controller = SDL_GameControllerOpen(i);
                // A controller without motors refuses a rumble; it is no use then.
                if (controller && SDL_GameControllerRumble(controller, 0, 0, 0) != 0) {
                    SDL_GameControllerClose(controller);
                    controller = nullptr;
                }
            }
    }

    ~Device() {
        if (haptic)
            SDL_HapticClose(haptic);
        if (controller)
            SDL_GameControllerClose(controller);
        if (subsystems)
            SDL_QuitSubSystem(SDL_INIT_HAPTIC | SDL_INIT_GAMECONTROLLER);
    }

    void Play(const Rumble& r) {
        if (haptic) {
            SDL_HapticRumblePlay(haptic, r.strength, r.milliseconds);
        } else if (controller) {
            const auto level = static_cast<Uint16>(std::clamp(r.strength, 0.0f, 1.0f) * 0xFFFF);
            SDL_GameControllerRumble(controller, level, level, r.milliseconds);
        }
    }
};

SdlHaptics::SdlHaptics() : device_(std::make_unique<Device>()) {}

SdlHaptics::~SdlHaptics() = default;

bool SdlHaptics::hasDevice() const {
    return device_->haptic || device_->controller;
}

void SdlHaptics::Play(HapticTypes type) {
    if (wrapped_)
        wrapped_->Play(type);
    device_->Play(RumbleOf(type));
}

}  // namespace cf
