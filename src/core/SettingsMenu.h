#pragma once
#include "platform/Behaviour.h"
#include "platform/GameObject.h"
#include "platform/Ref.h"
#include "platform/Text.h"

namespace cf {

template <class T>
class Fields;

// The HUD's small settings menu: switches sound and vibration in the profile, and the music
// in the preferences.
class SettingsMenu : public Behaviour {
  public:
    Ref<GameObject> panel;
    Ref<Text> soundLabel;
    Ref<Text> vibrationLabel;
    Ref<Text> musicLabel;

    SettingsMenu();

    void Start() override;
    void TogglePanel();
    void ToggleSound();
    void ToggleVibration();
    void ToggleMusic();

    static void Describe(Fields<SettingsMenu>& f);

  private:
    void Refresh();
};

}  // namespace cf
