#pragma once
#include <string>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/RectTransform.h"
#include "platform/Ref.h"
#include "platform/Text.h"
#include "platform/Types.h"

namespace cf {

template <class T>
class Fields;

// What the HUD answers with while a level goes on: coins flying to the counter, "+N" pop-ups,
// the crowd's count over the crowd and its progress along the track, the level-complete tally
// and the loss banner. Display only: the money is counted where it is taken, nothing here draws
// from the game's random source, and nothing holds play (timings run on unscaled time).
class HudMoments : public Behaviour {
  public:
    static HudMoments* Instance();

    // Coin flights: a pool of icons; more coins at once than icons merge into the newest flight.
    std::vector<Ref<RectTransform>> coinIcons;
    Ref<GameObject> coinCounter;
    float flightSeconds = 0.3f;
    float pulseSeconds = 0.25f;
    float pulseScale = 1.3f;
    // "+N" labels, reused oldest first.
    std::vector<Ref<Text>> popups;
    float popupSeconds = 0.8f;
    float popupRise = 140;
    Vec2 coinPopupOffset = Vec2(-40, -90);
    Vec2 recruitPopupOffset = Vec2(0, 70);
    // The crowd's count, kept over the crowd on the screen, and the track's progress bar.
    Ref<GameObject> crowdTag;
    Ref<Text> crowdLabel;
    float crowdLift = 2.5f;
    Ref<GameObject> progressBar;
    Ref<Image> progressFill;
    // The tally at a level's end and the banner of a loss (its dim behind it).
    Ref<GameObject> levelBanner;
    Ref<Text> levelTitle;
    Ref<Text> levelCoins;
    float levelBannerSeconds = 1.5f;
    Ref<GameObject> lossBanner;

    HudMoments();

    void Start() override;
    void Update() override;

    // A coin worth `amount` taken at a canvas point: its icon flies to the counter.
    void CoinFlight(int amount, const Vec2& from);
    // Money still in the air: the counter shows the profile's money less this.
    int CoinsInFlight() const;
    // Lands every flight at once (a level ends or starts again under them).
    void LandAll();
    // A "+N" (or any) label rising from a canvas point.
    void Popup(const std::string& text, const Vec2& at);
    // The tally of the level just passed; it goes by a tap or by itself.
    void ShowLevelComplete(int level, int coins);
    void HideLevelComplete();
    void ShowLoss(bool shown);

    bool levelBannerShown() const { return levelBanner && levelBanner->activeSelf(); }
    bool lossShown() const { return lossBanner && lossBanner->activeSelf(); }

    static void Describe(Fields<HudMoments>& f);

  private:
    struct Flight {
        size_t icon = 0;
        int amount = 0;
        Vec2 from = Vec2(0);
        float t = 0;
    };
    struct Rising {
        float t = 0;
        Vec2 from = Vec2(0);
    };
    void Land(const Flight& f);
    void UpdateFlights(float dt);
    void UpdatePopups(float dt);
    void UpdateCrowd();
    Vec2 CounterAt() const;

    std::vector<Flight> flights_;
    std::vector<Rising> rising_;  // per pop-up label
    size_t nextPopup_ = 0;
    float pulse_ = -1;  // seconds into the counter's pulse; below 0, none
    float bannerLeft_ = 0;
    int lastCrowd_ = -1;
};

}  // namespace cf
