#pragma once
#include "platform/Behaviour.h"
#include "platform/GameObject.h"
#include "platform/Ref.h"
#include "platform/Text.h"

namespace cf {

template <class T>
class Fields;

// The HUD's small settings menu: switches sound and vibration in the profile.
class SettingsMenu : public Behaviour {
  public:
    Ref<GameObject> panel;
    Ref<Text> soundLabel;
    Ref<Text> vibrationLabel;

    SettingsMenu();

    void Start() override;
    void TogglePanel();
    void ToggleSound();
    void ToggleVibration();

    static void Describe(Fields<SettingsMenu>& f);

  private:
    void Refresh();
};

}  // namespace cf
