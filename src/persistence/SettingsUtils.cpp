/*
 * Stores single values in the engine's preferences, with a save after each write, and switches an
 * audio source's mute flag.
 */
#include "persistence/SettingsUtils.h"

namespace cf {

void SettingsUtils::SaveToPref(const std::string& key, const std::string& value) {
    auto& prefs = Engine::Current().prefs;
    prefs.SetString(key, value);
    prefs.Save();
}

void SettingsUtils::SaveToPref(const std::string& key, int value) {
    auto& prefs = Engine::Current().prefs;
    prefs.SetInt(key, value);
    prefs.Save();
}

std::string SettingsUtils::GetStringFromPrefs(const std::string& key) {
    return Engine::Current().prefs.GetString(key, "");
}

// A missing key reads as 0, just like a stored 0.
int SettingsUtils::GetIntFromPrefs(const std::string& key) {
    return Engine::Current().prefs.GetInt(key, 0);
}

// Returns the new mute state, so true means the sound is now off.
bool SettingsUtils::ToggleSound(AudioSource& source) {
    source.mute = !source.mute;
    return source.mute;
}

void SettingsUtils::EnableSound(AudioSource& source, bool enable) {
    source.mute = !enable;
}

}  // namespace cf
