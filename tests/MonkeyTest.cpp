// Random presses, drags, releases, joystick axes, HUD buttons, debug-panel entries and app
// events for a long run: nothing crashes and the game's bookkeeping stays sound.
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <random>

#include "GameHarness.h"
#include "core/CheatPanel.h"
#include "core/GameUI.h"
#include "idle/ActionBot.h"
#include "persistence/GameData.h"
#include "platform/Button.h"
#include "platform/Joystick.h"
#include "runner/Coin.h"

namespace cf {
namespace {

using Json = nlohmann::ordered_json;

// CROWDFORGE_MONKEY_FRAMES makes the run longer (the long runs are done by hand).
long long Frames() {
    // Text that is not a number makes atoll return 0. The loop then runs no frames and the test
    // fails at its last check, because no level has started.
    const char* v = std::getenv("CROWDFORGE_MONKEY_FRAMES");
    return v ? std::atoll(v) : 20000;
}

class MonkeyTest : public test::GameHarness, public ::testing::WithParamInterface<unsigned> {
  protected:
    int Money() { return GameData::Instance()->userData.money; }
    int Attempt() { return GameData::Instance()->userData.attempt; }
    int LiveCoins(Game& g) {
        int n = 0;
        for (Coin* c : g.engine().scene.FindAll<Coin>())
            n += !c->isTake;
        return n;
    }
    // A station is taking money: its pay zone's routine runs for the avatar standing in it.
    bool Paying(Game& g) {
        // All three must hold on the same station: a routine handle is set, an avatar is there and
        // isPay is still false.
        for (ActionBot* s : g.engine().scene.FindAll<ActionBot>())
            if (s->triggerActionCoroutine && s->currentCaesar && !s->isPay)
                return true;
        return false;
    }
};

TEST_P(MonkeyTest, RandomInputKeepsTheBookkeepingSound) {
    auto g = Boot();
    Engine& e = g->engine();
    std::mt19937 rng(GetParam());
    // Every call draws from the one seeded generator, so adding, removing or reordering calls
    // changes all the input that follows for that seed.
    auto chance = [&](double p) { return std::uniform_real_distribution<>(0, 1)(rng) < p; };
    auto pixel = [&](int max) {
        // Both ends are included, so pixel(80) - 40 gives a step from -40 to 40.
        return static_cast<float>(std::uniform_int_distribution<>(0, max)(rng));
    };
    bool down = false, paused = false;
    Vec2 at(540, 600);
    int started = 0, ended = 0, lastAttempt = Attempt();
    const long long frames = Frames();
    for (long long f = 0; f < frames; ++f) {
        // At most one pointer event is fed per frame, and down keeps press, moves and release in
        // order. A held pointer has a 4% chance of release each frame, so a drag lasts about 25
        // frames on average.
        if (!down && chance(0.05)) {
            at = Vec2(pixel(1080), pixel(1920));
            e.input.FeedPress(at);
            down = true;
        } else if (down && chance(0.04)) {
            e.input.FeedRelease(at);
            down = false;
        } else if (down) {
            // The point is not clamped, so a long drag can wander outside the 1080 by 1920 area.
            at += Vec2(pixel(80) - 40, pixel(80) - 40);
            e.input.FeedMove(at);
        }
        GameUI* ui = GameUI::Instance();
        if (ui && ui->Joystick && chance(0.02))
            ui->Joystick->SetAxes(pixel(200) / 100 - 1, pixel(200) / 100 - 1);
        if (ui && chance(0.01)) {
            // The draw can equal the button count, one past the end. The check below turns that
            // into no click, which also covers an empty list.
            const size_t i = static_cast<size_t>(pixel(static_cast<int>(ui->Buttons.size())));
            GameObject* o = i < ui->Buttons.size() ? ui->Buttons[i].get() : nullptr;
            if (Button* b = o ? o->GetComponent<Button>() : nullptr)
                b->Click();
        }
        if (chance(0.001)) {
            if (CheatPanel* panel = e.scene.FindFirst<CheatPanel>()) {
                if (panel->inputField)
                    panel->inputField->text = std::to_string(pixel(30) - 5);
                // Money it adds comes before the frame's count below.
                if (chance(0.5))
                    panel->AddCoins();
                else
                    panel->ChangeLvl();
            }
        }
        if (chance(0.002)) {
            paused = !paused;
            e.SetPaused(paused);
        }
        if (chance(0.002))
            e.SetFocus(chance(0.5));

        // These are read after the input and just before the frame, so money changed directly by a
        // click or the panel is not blamed on the frame.
        const int moneyBefore = Money();
        const int coinsBefore = LiveCoins(*g);
        const bool paying = Paying(*g);
        g->Frame();
        const int moneyAfter = Money();
        if (moneyAfter > moneyBefore) {
            ASSERT_LT(LiveCoins(*g), coinsBefore) << "money rose with no coin taken at frame " << f;
        }
        if (moneyAfter < moneyBefore) {
            // Paying is tested on both sides of the frame, since the routine may begin or finish
            // within it.
            ASSERT_TRUE(paying || Paying(*g)) << "money fell with no payment at frame " << f;
        }
        ASSERT_GE(Attempt(), lastAttempt) << "attempt went back at frame " << f;
        lastAttempt = Attempt();

        for (const auto& line : e.trace.lines()) {
            const Json j = Json::parse(line);
            if (j["type"] != "level_report")
                continue;
            const std::string text = j["text"];
            // rfind from position 0 is a prefix test. Any other level report counts as an end, so
            // two ends after one start give 2 > 1 and fail.
            if (text.rfind("pim_lvl_started", 0) == 0) {
                ++started;
            } else {
                ++ended;
                ASSERT_LE(ended, started) << "a level ended twice: " << text << " at frame " << f;
            }
        }
        // Without this, the next frame would count the same reports again.
        e.trace.ClearMemory();
    }
    EXPECT_GT(started, 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, MonkeyTest, ::testing::Values(1u, 2u, 3u));

}  // namespace
}  // namespace cf
