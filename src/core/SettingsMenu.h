#pragma once
#include "platform/Behaviour.h"
#include "platform/GameObject.h"
#include "platform/Ref.h"
#include "platform/Text.h"

namespace cf {

template <class T>
class Fields;

// The HUD's settings panel: switches sound and vibration in the profile, and the music and
// reduced motion in the preferences.
class SettingsMenu : public Behaviour {
  public:
    Ref<GameObject> panel;
    Ref<Text> soundLabel;
    Ref<Text> vibrationLabel;
    Ref<Text> musicLabel;
    Ref<Text> reduceMotionLabel;

    SettingsMenu();

    void Start() override;
    void TogglePanel();
    void ToggleSound();
    void ToggleVibration();
    void ToggleMusic();
    void ToggleReduceMotion();

    static void Describe(Fields<SettingsMenu>& f);

  private:
    void Refresh();
};

}  // namespace cf
