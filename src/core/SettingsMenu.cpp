/*
 * Flips the player's sound, vibration, music and reduced-motion settings and keeps four text
 * labels in step with them. A toggle reads the current value from where it is kept, writes back
 * the opposite and then calls Refresh, which reads the values again, so the class holds no copy
 * that could drift. The constructor registers the toggles by name.
 */
#include "core/SettingsMenu.h"

#include "persistence/GameData.h"
#include "platform/ComponentRegistry.h"
#include "presentation/AudioManager.h"
#include "presentation/GameCamera.h"
#include "presentation/HapticManager.h"

namespace cf {

// The strings are the lookup names of the toggles, so renaming a method here does not change the
// name callers must use.
SettingsMenu::SettingsMenu() {
    RegisterMethod("TogglePanel", [this] { TogglePanel(); });
    RegisterMethod("ToggleSound", [this] { ToggleSound(); });
    RegisterMethod("ToggleVibration", [this] { ToggleVibration(); });
    RegisterMethod("ToggleMusic", [this] { ToggleMusic(); });
    RegisterMethod("ToggleReduceMotion", [this] { ToggleReduceMotion(); });
}

void SettingsMenu::Start() {
    if (panel)
        panel->SetActive(false);
    Refresh();
}

void SettingsMenu::TogglePanel() {
    if (!panel)
        return;
    // Works from the panel's real state, so it stays right if something else has hidden or shown
    // the panel.
    panel->SetActive(!panel->activeSelf());
    Refresh();
}

void SettingsMenu::ToggleSound() {
    if (GameData* data = GameData::Instance())
        data->Sound(!data->Sound());
    Refresh();
}

void SettingsMenu::ToggleVibration() {
    GameData* data = GameData::Instance();
    if (!data)
        return;
    data->Vibration(!data->Vibration());
    // Felt only when it has just been switched on: the player knows it works.
    HapticManager::HapticLight();
    Refresh();
}

void SettingsMenu::ToggleMusic() {
    AudioManager::MusicOn(!AudioManager::MusicOn());
    Refresh();
}

void SettingsMenu::ToggleReduceMotion() {
    GameCamera::ReduceMotion(!GameCamera::ReduceMotion());
    Refresh();
}

// Without a profile all four labels keep their text, the music and motion ones included. A label
// that is not set is skipped by itself.
void SettingsMenu::Refresh() {
    const GameData* data = GameData::Instance();
    if (!data)
        return;
    if (soundLabel)
        soundLabel->SetText(data->Sound() ? "Sound: on" : "Sound: off");
    if (vibrationLabel)
        vibrationLabel->SetText(data->Vibration() ? "Vibration: on" : "Vibration: off");
    if (musicLabel)
        musicLabel->SetText(AudioManager::MusicOn() ? "Music: on" : "Music: off");
    if (reduceMotionLabel)
        reduceMotionLabel->SetText(GameCamera::ReduceMotion() ? "Reduce motion: on"
                                                              : "Reduce motion: off");
}

void SettingsMenu::Describe(Fields<SettingsMenu>& f) {
    // Required applies to the panel alone; the labels may be left out.
    f.Field("panel", &SettingsMenu::panel, "The panel the settings button opens and closes.")
        .Required()
        .Field("soundLabel", &SettingsMenu::soundLabel, "Label of the sound switch.")
        .Field("vibrationLabel", &SettingsMenu::vibrationLabel, "Label of the vibration switch.")
        .Field("musicLabel", &SettingsMenu::musicLabel, "Label of the music switch.")
        .Field("reduceMotionLabel", &SettingsMenu::reduceMotionLabel,
               "Label of the reduce-motion switch (no shakes or flashes).");
}

}  // namespace cf
