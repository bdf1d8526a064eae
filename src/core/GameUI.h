#pragma once
#include <vector>

#include "platform/Behaviour.h"
#include "platform/Canvas.h"
#include "platform/GameObject.h"
#include "platform/Joystick.h"
#include "platform/RectTransform.h"
#include "platform/Ref.h"
#include "platform/Text.h"
#include "presentation/HudMoments.h"

namespace cf {

template <class T>
class Fields;

// The head-up display: labels, buttons, hints, the level bar, the joystick and money.
class GameUI : public Behaviour {
  public:
    static GameUI* Instance();
    GameUI();

    Ref<Text> lvlNum;
    Ref<Text> cointText;
    std::vector<Ref<GameObject>> Buttons;
    Ref<Canvas> canvasUI;
    Ref<cf::Joystick> Joystick;
    Ref<GameObject> lvlBar;
    std::vector<Ref<GameObject>> Tutorials;
    Ref<RectTransform> handsMerge;
    Ref<RectTransform> mCanvas;
    RoutineHandle mergeTutorialCoroutine;
    // The HUD's moments (coin flights, pop-ups, banners); without them money shows at once.
    Ref<HudMoments> moments;

    void Start() override;

    void ActiveButton(int numButton, bool isActive);
    // Whether a shown button takes taps; a button that does not stays shown and lets them pass.
    void EnableButton(int numButton, bool interactable);
    void ActiveTutorials(int numButton, bool isActive);
    void ActiveLvlBar(bool value);
    void ChangeLvlNum(int num);
    void AddCoins(int count);
    // Money taken at a point of the world: counted and saved now, shown when its coin lands.
    void AddCoins(int count, const Vec3& from);
    // The counter shows the profile's money less what is still flying to it.
    void ShowMoney();
    // The level just passed and the money it brought, shown over whatever comes next.
    void LevelComplete();
    void LevelFailed();
    int levelCoins() const { return levelCoins_; }
    // Answers true when there was no money to take (none at all, or a debt).
    bool RemoveCoins(int count);
    // RemoveCoins would take something.
    bool HasCoins() const;
    // The cells are the two (or more) grid cells whose bots can be merged.
    void ActiveAnimationMergeTutorial(const std::vector<Ref<GameObject>>& bots);
    void StopAnimationMergeTutorial();
    Routine AnimationMergeTutorial(std::vector<Ref<GameObject>> bots);
    Vec2 Act(const Vec3& position) const;
    // How far down the screen the bar along its top (level, money, track progress) reaches, as
    // a fraction of the screen's height from its top edge, notch included; what the world
    // shows there is hidden behind it.
    float TopBarBottom() const;

    static void Describe(Fields<GameUI>& f);

  private:
    void RefreshCoins(int money);
    int ProfileLevel() const;
    int levelCoins_ = 0;  // money taken since the level's label was last set
};

}  // namespace cf
