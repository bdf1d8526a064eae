#pragma once
#include <vector>

#include "bots/BotTypes.h"
#include "platform/Behaviour.h"
#include "platform/Camera.h"
#include "platform/Image.h"
#include "platform/RectTransform.h"
#include "platform/Ref.h"
#include "platform/Text.h"

namespace cf {

template <class T>
class Fields;

// The floating bar over a bot: its shown merge level, its type icon and, in battle, its health.
// The bot's health lives here (currentFill), not in the bot.
class HealthBar : public Behaviour {
  public:
    Ref<Image> fillImage;
    float currentFill = 0;
    float maxHealth = 0;
    Ref<Camera> cam;
    Ref<Text> textNumLvl;
    Ref<RectTransform> Num;
    Ref<RectTransform> Fill;
    std::vector<Ref<Image>> typeImage;

    HealthBar();

    void SetHealth(int count, int numLvlBot, TypeBot typeBot);
    void Damage(int value);
    float GetCountHealth() const { return currentFill; }
    void ResetBar();
    void ActiveNumLvlBot();
    void ActiveFill();

    void Awake() override;
    void Update() override;

    static void Describe(Fields<HealthBar>& f);
};

}  // namespace cf
