/*
 * Boots the real game through the harness, drives it with script lines and compares the HUD with
 * the profile's money and the running level. Coins enter the profile's money at once, while
 * HudMoments flies icons for them and holds their amount as in flight; the counter shows the money
 * less that amount until they land. The remaining tests follow the banners for a won and a lost
 * level, and the crowd's tag and progress bar, from the call that brings them up to the one that
 * clears them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameHarness.h"
#include "core/GameUI.h"
#include "persistence/GameData.h"
#include "platform/Engine.h"
#include "presentation/HudMoments.h"
#include "runner/BotsController.h"
#include "runner/Coin.h"

namespace cf::test {
namespace {

// The HUD's moments on the real scene: what the player sees must follow what the game counts.
class HudMomentsTest : public GameHarness {
  protected:
    // The two frames let the scene start before the instances are fetched. A failed ASSERT here
    // keeps the test body from running, so the tests use ui and moments without checking them
    // again.
    void SetUp() override {
        game = Boot();
        Run(*game, "frames 2");
        ui = GameUI::Instance();
        moments = HudMoments::Instance();
        ASSERT_NE(ui, nullptr);
        ASSERT_NE(moments, nullptr);
        ASSERT_EQ(ui->moments.get(), moments) << "the scene wires the moments to the HUD";
    }
    int Money() const { return GameData::Instance()->userData.money; }
    std::string Shown() const { return ui->cointText->text(); }
    // Counts icons on the screen, not coins: one icon can carry a merged amount, which
    // CoinsInFlight tells instead.
    int Flying() const {
        int n = 0;
        for (const auto& icon : moments->coinIcons)
            n += icon && icon->gameObject().activeSelf() ? 1 : 0;
        return n;
    }
    std::vector<std::string> PopupsShown() const {
        std::vector<std::string> out;
        for (const auto& p : moments->popups)
            if (p && p->gameObject().activeSelf())
                out.push_back(p->text());
        return out;
    }
    // Frames of the flight's length and a few more.
    std::string AfterFlight() const {
        // The script runs 60 frames a second. The cast drops a part frame, and the 3 extra frames
        // make up for it: a flight of 0.5 s would give 33 frames.
        return "frames " + std::to_string(static_cast<int>(moments->flightSeconds * 60) + 3);
    }

    // Owns the game; ui and moments point into its scene and are good only while it lives.
    std::unique_ptr<Game> game;
    GameUI* ui = nullptr;
    HudMoments* moments = nullptr;
};

TEST_F(HudMomentsTest, ATakenCoinIsSavedAtOnceAndCountedOnTheScreenWhenItLands) {
    Coin* coin = game->engine().scene.FindFirst<Coin>();
    ASSERT_NE(coin, nullptr) << "the first level has coins on its track";
    const int before = Money();
    coin->TakeCoin(1);
    // The money is the profile's from the pick-up on: a game killed mid-flight loses nothing.
    EXPECT_EQ(Money(), before + 1);
    // No frame has run since TakeCoin, so the file must have been written within that call.
    EXPECT_NE(ReadFile(dir / "data/USER_DATA.json").find("\"money\":" + std::to_string(before + 1)),
              std::string::npos);
    EXPECT_EQ(Shown(), std::to_string(before)) << "the display lags until the coin lands";
    EXPECT_EQ(Flying(), 1);
    // Six frames are 0.1 s, too short for the coin to land, so the counter must still show the old
    // sum.
    Run(*game, "frames 6");
    EXPECT_EQ(Shown(), std::to_string(before));
    EXPECT_GT(moments->coinCounter->transform().localScale().x, 1.0f - 1e-6f);
    Run(*game, AfterFlight());
    EXPECT_EQ(Shown(), std::to_string(before + 1));
    EXPECT_EQ(Flying(), 0);
    EXPECT_EQ(PopupsShown(), std::vector<std::string>{"+1"});
    // The pop-up stays whole, then fades by its colour's alpha (its size kept) and goes.
    Text* popup = nullptr;
    for (const auto& p : moments->popups)
        if (p && p->gameObject().activeSelf())
            popup = p.get();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->color.a, 1.0f);
    float last = 1;
    bool faded = false;
    // The limit of 120 frames, 2 s, ends the loop if the pop-up never goes; the check after the
    // loop then fails.
    for (int i = 0; i < 120 && popup->gameObject().activeSelf(); ++i) {
        Run(*game, "frames 1");
        EXPECT_LE(popup->color.a, last);
        last = popup->color.a;
        // Asks for a frame with the pop-up still shown at an alpha between 0 and 0.5, so one that
        // simply vanished would not count as faded.
        faded = faded || (last > 0 && last < 0.5f && popup->gameObject().activeSelf());
        EXPECT_EQ(popup->transform().localScale(), Vec3(1));
    }
    EXPECT_TRUE(faded);
    EXPECT_FALSE(popup->gameObject().activeSelf());
}

// A payout's pile lands all at once: the icons are capped, the amounts merged, nothing lost.
TEST_F(HudMomentsTest, ManyCoinsAtOnceStayFewIconsAndTheCounterEndsEqualToTheMoney) {
    const int before = Money();
    for (int i = 0; i < 30; ++i)
        ui->AddCoins(2, Vec3(static_cast<float>(i % 5) - 2, 0, 8));
    EXPECT_EQ(Money(), before + 60);
    // Thirty calls use up the whole pool of icons; the amounts that find no free icon join those
    // already flying, so 30 x 2 = 60 coins are still in flight.
    EXPECT_EQ(Flying(), static_cast<int>(moments->coinIcons.size()));
    EXPECT_EQ(moments->CoinsInFlight(), 60);
    EXPECT_EQ(Shown(), std::to_string(before));
    // A payment while they fly shows no debt the wallet does not have.
    ui->RemoveCoins(before + 10);
    EXPECT_EQ(Shown(), "0");
    Run(*game, AfterFlight());
    EXPECT_EQ(Shown(), std::to_string(Money()));
    EXPECT_EQ(Flying(), 0);
}

TEST_F(HudMomentsTest, ALevelThatEndsOrStartsAgainMidFlightLeavesTheCounterWhole) {
    const char* ends[] = {"call GameCore RetartLevel", "call GameCore GameOver false"};
    for (const char* end : ends) {
        SCOPED_TRACE(end);
        ui->AddCoins(5, Vec3(0, 0, 8));
        // Makes sure coins really are in flight, so that the 0 below is the work of the level's
        // end and not of a flight that never began.
        ASSERT_EQ(moments->CoinsInFlight(), 5);
        Run(*game, std::string(end) + "\nframes 1");
        EXPECT_EQ(moments->CoinsInFlight(), 0);
        EXPECT_EQ(Shown(), std::to_string(Money()));
    }
}

TEST_F(HudMomentsTest, LevelCompleteShowsTheLevelAndItsCoinsAndGoesByTimeOrTap) {
    // Read before the win, because GameOver false raises the saved level at once while the banner
    // must name the level just finished.
    const int level = GameData::Instance()->userData.level;
    ui->AddCoins(4, Vec3(0, 0, 8));
    ui->AddCoins(3, Vec3(1, 0, 8));
    ui->RemoveCoins(2);  // spent in the park: not what the level earned
    Run(*game, "call GameCore GameOver false\nframes 1");
    ASSERT_TRUE(moments->levelBannerShown());
    EXPECT_EQ(moments->levelTitle->text(), "Level " + std::to_string(level) + " complete");
    EXPECT_EQ(moments->levelCoins->text(), "+7 coins");
    EXPECT_EQ(GameData::Instance()->userData.level, level + 1) << "play went on under it";
    // By time: gone within the time it is given, never later.
    const int frames = static_cast<int>(moments->levelBannerSeconds * 60);
    // One frame has already run under the banner. If it were given 2 s, or 120 frames, this check
    // would come at frame 111 and the next at frame 123, one on each side of the end.
    Run(*game, "frames " + std::to_string(frames - 10));
    EXPECT_TRUE(moments->levelBannerShown());
    Run(*game, "frames 12");
    EXPECT_FALSE(moments->levelBannerShown());

    // By a tap anywhere; the next level's tally starts from nothing.
    Run(*game, "call GameCore GameOver false\nframes 1");
    ASSERT_TRUE(moments->levelBannerShown());
    EXPECT_EQ(moments->levelTitle->text(), "Level " + std::to_string(level + 1) + " complete");
    EXPECT_FALSE(moments->levelCoins->gameObject().activeSelf()) << "no coins, no coin line";
    Run(*game, "tap 540 1300\nframes 1");
    EXPECT_FALSE(moments->levelBannerShown());
}

TEST_F(HudMomentsTest, ALossDimsTheScreenUnderItsBannerUntilTheRestart) {
    EXPECT_FALSE(moments->lossShown());
    Run(*game, "button 0\nframes 5\ncall GameCore GameOver true\nframes 1");
    EXPECT_TRUE(moments->lossShown());
    EXPECT_TRUE(ui->Buttons[1]->activeSelf()) << "RETRY stands over the dim";
    // Drawn under the buttons: the banner's object comes first among the canvas's children.
    const auto& children = ui->canvasUI->gameObject().transform().children();
    // Gives an object's index among the canvas's children, or their count when it is not a direct
    // child, so a banner placed elsewhere fails the comparison below.
    auto place = [&](const GameObject* o) {
        for (size_t i = 0; i < children.size(); ++i)
            if (&children[i]->gameObject() == o)
                return i;
        return children.size();
    };
    // The button hangs one level deeper than the banner, so its parent is what gets compared;
    // siblings are drawn in order, the earlier one underneath.
    EXPECT_LT(place(moments->lossBanner.get()),
              place(&ui->Buttons[1]->transform().parent()->gameObject()));
    Run(*game, "button 1\nframes 2");
    EXPECT_FALSE(moments->lossShown());
    EXPECT_FALSE(ui->Buttons[1]->activeSelf());
}

TEST_F(HudMomentsTest, TheCrowdCountFollowsTheCrowdAndTheBarItsWayAlongTheTrack) {
    EXPECT_FALSE(moments->crowdTag->activeSelf()) << "nothing over the crowd before the run";
    EXPECT_FALSE(moments->progressBar->activeSelf());
    Run(*game, "button 0\npress 540 700\nframes 2\nmove 560 700\nframes 30");
    BotsController* crowd = game->engine().scene.FindFirst<BotsController>();
    ASSERT_NE(crowd, nullptr);
    int members = 0;
    // The list can hold empty entries, so only the live ones are counted, as the label must do.
    for (const auto& b : crowd->mainListBotsCount)
        members += b ? 1 : 0;
    ASSERT_TRUE(moments->crowdTag->activeSelf());
    EXPECT_EQ(moments->crowdLabel->text(), std::to_string(members));
    const float early = moments->progressFill->fillAmount;
    const Vec3 tagEarly = moments->crowdTag->transform().localPosition();
    // Dragging on from 560 to 700 steers the crowd right, and 120 frames, 2 s, give both the tag
    // and the fill time to move measurably.
    Run(*game, "move 700 700\nframes 120");
    const float later = moments->progressFill->fillAmount;
    EXPECT_GT(later, early);
    EXPECT_LE(later, 1.0f);
    EXPECT_GE(early, 0.0f);
    EXPECT_NE(moments->crowdTag->transform().localPosition().x, tagEarly.x)
        << "the crowd was steered right; its count went with it";
    Run(*game, "release 700 700\ncall GameCore GameOver true\nframes 2");
    EXPECT_FALSE(moments->crowdTag->activeSelf());
    EXPECT_FALSE(moments->progressBar->activeSelf());
}

}  // namespace
}  // namespace cf::test
