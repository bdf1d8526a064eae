#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <string>
#include <vector>

#include "GameHarness.h"
#include "bots/Bot.h"
#include "bots/PlayerBot.h"
#include "core/GameCore.h"
#include "core/GameManager.h"
#include "core/GameUI.h"
#include "idle/ActionBot.h"
#include "idle/Caesar.h"
#include "idle/IdleSetting.h"
#include "idle/TriggerAction.h"
#include "merge/GridPoint.h"
#include "merge/GridSetting.h"
#include "merge/MergeSetting.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Math3D.h"
#include "platform/Template.h"
#include "runner/BotsController.h"
#include "runner/Coin.h"

namespace cf::test {
namespace {

// The first level's merge arena with a crowd of our choosing handed to it the way the end of
// the track does, played with pointer presses at the pixels where the cells are drawn.
class MergeBoardTest : public GameHarness {
  protected:
    void SetUp() override { game = Boot(); }

    MergeSetting& Board() { return *GameManager::Instance()->MergeSetting; }
    GridSetting& Players() { return *Board().PlayerGridSetting; }

    // Replaces the start crowd with these bots and ends the track.
    std::vector<Bot*> HandOver(const std::vector<std::string>& files) {
        Engine& e = game->engine();
        Run(*game, "frames 1");
        BotsController* crowd = GameManager::Instance()->_BotsController.get();
        for (const auto& b : crowd->mainListBotsCount)
            if (b)
                e.scene.Destroy(&b->gameObject());
        crowd->mainListBotsCount.clear();
        // Where the track ends, so nothing of the track is in the way of the walk to the grid.
        crowd->_splineFollower->transform().SetPosition(Board().transform().position() -
                                                        Vec3(0, 0, 10));
        std::vector<Bot*> bots;
        for (const auto& f : files) {
            const cf::Template* t = e.templates.Find("templates/bots/" + f + ".json");
            EXPECT_NE(t, nullptr) << f;
            // Crowd members, as the survivors of a track are.
            PlayerBot* b =
                e.scene.Spawn(*t, &crowd->botsCountObj->transform())->GetComponent<PlayerBot>();
            b->transform().SetLocalPosition(Vec3(static_cast<float>(bots.size()), 0, 0));
            b->isAddToList = true;
            b->gameObject().tag = GameData::BotPlayer;
            crowd->mainListBotsCount.emplace_back(b);
            bots.push_back(b);
        }
        // Walks, the camera glide and the 1.6 s until input comes on.
        Run(*game, "call BotsController EndRunner\nframes 150");
        return bots;
    }
    GridPoint* CellOf(const Bot* b) {
        for (const auto& c : Players().CountGridPoint)
            if (c->botThisPoint.get() == b)
                return c.get();
        return nullptr;
    }
    GridPoint* FreeCell() {
        for (const auto& c : Players().CountGridPoint)
            if (!c->botThisPoint)
                return c.get();
        return nullptr;
    }
    std::string Pixel(const GridPoint* cell) {
        const Vec3 p = Camera::main()->WorldToScreenPoint(cell->transform().position());
        return fmt::format("{:.0f} {:.0f}", p.x, p.y);
    }
    // Press on one cell, drag over the others in order, release at the last.
    void Drag(const std::vector<std::string>& pixels) {
        std::string s = "press " + pixels.front() + "\nframes 2\n";
        for (size_t i = 1; i < pixels.size(); ++i)
            s += "move " + pixels[i] + "\nframes 2\n";
        s += "release " + pixels.back() + "\nframes 2\n";
        Run(*game, s);
    }
    int Haptics(const std::string& kind) {
        int n = 0;
        for (const auto& h : Traced(*game, "haptic"))
            n += h["kind"] == kind;
        return n;
    }

  public:
    void Script(Game& g, const std::string& text) { Run(g, text); }

  protected:
    // From the end of the current level's track through a won battle to the park's joystick.
    bool ToThePark(const std::vector<std::string>& crowd) {
        HandOver(crowd);
        Run(*game, "button 3");
        GameManager* gm = GameManager::Instance();
        for (int i = 0; i < 60 && !gm->isIdlePart; ++i)
            Run(*game, "frames 60");
        return gm->isIdlePart;
    }
    // Stands in station 0's pay zone until paid; the bot zone under it then holds, frame by
    // frame, until a bot is placed. Returns the hold count seen after each frame before that.
    std::vector<int> PayAndPlace(ActionBot& station);
    // Walks over every coin of the station's pile until none is left.
    bool CollectPile(ActionBot& station);
    // Walks into the finish; true when the profile moved on to the next level.
    bool PassAtTheFinish();

  protected:
    std::unique_ptr<Game> game;
};

TEST_F(MergeBoardTest, HandOverSendsTheCrowdToCellsAndTurnsInputOn) {
    const auto bots = HandOver({"fighter_0", "fighter_1", "shooter_0"});
    GameManager* gm = GameManager::Instance();
    EXPECT_TRUE(gm->isMergePart);
    ASSERT_EQ(Players().CountBotsOnGrid.size(), 3u);
    for (size_t i = 0; i < bots.size(); ++i) {
        EXPECT_EQ(Players().CountBotsOnGrid[i].get(), bots[i]) << "crowd order is kept";
        GridPoint* cell = CellOf(bots[i]);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(bots[i]->transform().parent(), &cell->transform());
        EXPECT_LT(glm::length(bots[i]->transform().position() - cell->transform().position()),
                  1e-3f)
            << "the walk ends on the cell";
    }
    EXPECT_TRUE(GameUI::Instance()->Buttons[3]->activeSelf()) << "fight button";
}

TEST_F(MergeBoardTest, TapPutsTheBotBackCentred) {
    const auto bots = HandOver({"fighter_0"});
    GridPoint* cell = CellOf(bots[0]);
    bots[0]->transform().SetLocalPosition(Vec3(0.3f, 0, -0.2f));
    Run(*game, "tap " + Pixel(cell) + "\nframes 1");
    EXPECT_EQ(CellOf(bots[0]), cell);
    EXPECT_EQ(bots[0]->transform().localPosition(), Vec3(0));
    EXPECT_FALSE(Board().selectionBot);
}

TEST_F(MergeBoardTest, DropOnAFreeCellAndOffTheGridAfterPassingOverOne) {
    const auto bots = HandOver({"fighter_0"});
    GridPoint* from = CellOf(bots[0]);
    GridPoint* to = FreeCell();
    Drag({Pixel(from), Pixel(to)});
    EXPECT_EQ(CellOf(bots[0]), to);
    EXPECT_FALSE(from->botThisPoint);

    // Leaving the grid keeps the last cell passed over as the drop target.
    GridPoint* over = FreeCell();
    Drag({Pixel(to), Pixel(over), "540 1900"});
    EXPECT_EQ(CellOf(bots[0]), over);
    EXPECT_EQ(bots[0]->transform().localPosition(), Vec3(0));
}

TEST_F(MergeBoardTest, TwoEqualMeleeBotsMergeIntoTheNextOfTheChain) {
    const auto bots = HandOver({"fighter_2", "fighter_2", "shooter_0"});
    GridPoint* from = CellOf(bots[0]);
    GridPoint* to = CellOf(bots[1]);
    const int light = Haptics("LightImpact");
    Drag({Pixel(from), Pixel(to)});
    Run(*game, "frames 1");
    EXPECT_FALSE(from->botThisPoint) << "the origin cell is free";
    Bot* merged = to->botThisPoint.get();
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->NameBot, "Fighter3");
    EXPECT_EQ(merged->mergeLevel, 3);
    ASSERT_EQ(Players().CountBotsOnGrid.size(), 2u);
    EXPECT_EQ(Players().CountBotsOnGrid.back().get(), merged) << "merge results come last";
    EXPECT_EQ(merged->transform().localPosition(), Vec3(0));
    EXPECT_EQ(Haptics("LightImpact"), light + 1);
    EXPECT_NE(game->engine().scene.FindObject("FxMerge"), nullptr) << "merge effect";
}

TEST_F(MergeBoardTest, MixedKindsShakeAndBounceTopOfChainDoesNothing) {
    struct Case {
        const char* dragged;
        const char* standing;
        bool shakes;
    };
    for (const Case c :
         {Case{"fighter_1", "shooter_1", true}, Case{"fighter_4", "fighter_4", false},
          Case{"fighter_1", "fighter_2", true}}) {
        SCOPED_TRACE(std::string(c.dragged) + " on " + c.standing);
        game.reset();
        game = Boot();
        const auto bots = HandOver({c.dragged, c.standing});
        GridPoint* from = CellOf(bots[0]);
        GridPoint* to = CellOf(bots[1]);
        const int medium = Haptics("MediumImpact");
        Drag({Pixel(from), Pixel(to)});
        EXPECT_EQ(CellOf(bots[0]), from) << "the dragged bot goes back";
        EXPECT_EQ(CellOf(bots[1]), to);
        EXPECT_EQ(bool(bots[0]->shakerBotCoroutine), c.shakes);
        EXPECT_EQ(bool(bots[1]->shakerBotCoroutine), c.shakes);
        EXPECT_EQ(Haptics("MediumImpact"), medium + (c.shakes ? 1 : 0));
        EXPECT_EQ(Players().CountBotsOnGrid.size(), 2u);
        EXPECT_FALSE(Board().selectionBot);
    }
}

TEST_F(MergeBoardTest, HintLightsTheFirstMergeablePairOnly) {
    const auto bots = HandOver({"fighter_1", "shooter_1", "fighter_1"});
    const auto pair = Board().FindSameBotLevel();
    ASSERT_EQ(pair.size(), 2u);
    for (const auto& c : Players().CountGridPoint) {
        const bool inPair = c.get() == pair[0] || c.get() == pair[1];
        EXPECT_EQ(c->fxLighting->activeSelf(), inPair);
    }
    // A pick-up hides the hint; nothing mergeable leaves every cell dark.
    Run(*game, "press " + Pixel(CellOf(bots[1])) + "\nframes 2");
    for (const auto& c : Players().CountGridPoint)
        EXPECT_FALSE(c->fxLighting->activeSelf());
    Run(*game, "release 540 1900\nframes 2");
}

TEST_F(MergeBoardTest, EnemiesCannotBePicked) {
    HandOver({"fighter_0"});
    GridSetting& enemies = *Board().EnemyGridSetting;
    ASSERT_FALSE(enemies.CountBotsOnGrid.empty());
    Bot* enemy = enemies.CountBotsOnGrid[0].get();
    const Vec3 before = enemy->transform().position();
    const Vec3 p = Camera::main()->WorldToScreenPoint(before);
    Run(*game,
        fmt::format(
            "press {:.0f} {:.0f}\nframes 2\nmove 540 300\nframes 2\nrelease 540 300\nframes 1", p.x,
            p.y));
    EXPECT_EQ(enemy->transform().position(), before);
}

TEST_F(MergeBoardTest, BothListsEmptyAtTheFirstCheckIsADefeat) {
    HandOver({"fighter_0"});
    Board().EnemyGridSetting->CountBotsOnGrid.clear();
    Players().CountBotsOnGrid.clear();
    Run(*game, "button 3\nframes 2");
    EXPECT_TRUE(GameCore::Instance()->isGameOver);
    EXPECT_TRUE(GameUI::Instance()->Buttons[1]->activeSelf()) << "restart offered";
    EXPECT_FALSE(GameManager::Instance()->isMergePart);
    EXPECT_FALSE(Players().gameObject().activeSelf()) << "the grids are hidden";
}

TEST_F(MergeBoardTest, VictoryLinesUpTheOthersAndStandsTheBestBot) {
    const auto bots = HandOver({"fighter_2", "fighter_4", "shooter_4"});
    Run(*game, "button 3\nframes 1");
    // Every enemy falls at once; their death watches empty the list.
    for (const auto& enemy : std::vector<Ref<Bot>>(Board().EnemyGridSetting->CountBotsOnGrid))
        enemy->TakeDamage(1000000);
    Run(*game, "frames 2");
    ASSERT_TRUE(Board().EnemyGridSetting->CountBotsOnGrid.empty());
    const auto line = Board().GetLinePositions(2);
    Run(*game, "frames 100");
    EXPECT_LT(glm::length(bots[0]->transform().position() - line[0]), 1e-3f);
    EXPECT_LT(glm::length(bots[2]->transform().position() - line[1]), 1e-3f);
    const Transform& stand = Board().bestBotStayPosition->transform();
    EXPECT_LT(glm::length(bots[1]->transform().position() - stand.position()), 1e-3f);
    EXPECT_GT(std::fabs(glm::dot(bots[1]->transform().rotation(), stand.rotation())), 1 - 1e-5f)
        << "the best bot takes the stand's rotation";
    ASSERT_EQ(Players().CountBotsOnGrid.size(), 2u) << "the best bot leaves the list";
    EXPECT_FALSE(GameCore::Instance()->isGameOver);
    // A press no longer reaches the board: touch input is off for the rest of the level.
    EXPECT_FALSE(GameManager::Instance()->isMergePart);
    Run(*game, "frames 120");
    const Transform& cam = Camera::main()->transform();
    EXPECT_LT(glm::length(cam.position() - Board().CameraWinBestBot->transform().position()),
              1e-3f);
}

// The survivors, lifted out of their cells by the battle, stand on the victory line while the
// avatar takes the best bot; when the idle part begins the arena goes whole, with them and the
// fallen, and nothing of it is left in the park but the bot the avatar carries.
TEST_F(MergeBoardTest, TheArenaGoesWholeWhenTheIdlePartBegins) {
    const auto bots = HandOver({"fighter_2", "fighter_4", "shooter_4"});
    Run(*game, "button 3\nframes 1");
    for (const auto& enemy : std::vector<Ref<Bot>>(Board().EnemyGridSetting->CountBotsOnGrid))
        enemy->TakeDamage(1000000);
    Run(*game, "frames 2");
    const auto line = Board().GetLinePositions(2);
    // Where the battle put everyone: the grids' parent.
    Transform* arena = Players().transform().parent();
    ASSERT_NE(arena, nullptr);
    GameManager* gm = GameManager::Instance();
    // Past the walk to the line, before the avatar has finished its hand-over.
    Run(*game, "frames 120");
    ASSERT_FALSE(gm->isIdlePart);
    for (const auto& [bot, at] : {std::pair{bots[0], line[0]}, std::pair{bots[2], line[1]}}) {
        EXPECT_TRUE(bot->gameObject().activeInHierarchy()) << bot->gameObject().name;
        EXPECT_LT(glm::length(bot->transform().position() - at), 1e-3f) << bot->gameObject().name;
    }
    for (int i = 0; i < 60 && !gm->isIdlePart; ++i)
        Run(*game, "frames 10");
    ASSERT_TRUE(gm->isIdlePart);
    Run(*game, "frames 1");
    std::vector<std::string> shown;
    for (const auto& o : game->engine().scene.objects())
        for (const Transform* t = o->transform().parent(); t; t = t->parent())
            if (t == arena && o->activeInHierarchy())
                shown.push_back(o->name);
    EXPECT_TRUE(shown.empty()) << shown.size() << " objects of the arena in the park, first "
                               << shown.front();
    EXPECT_TRUE(bots[1]->gameObject().activeInHierarchy()) << "the avatar carries the best bot";
}

TEST_F(MergeBoardTest, TheBattleIsFoughtToAnOutcome) {
    struct Case {
        std::vector<std::string> crowd;
        bool won;
    };
    for (const Case& c :
         {Case{{"thor", "thor", "fighter_4", "fighter_4"}, true}, Case{{"fighter_0"}, false}}) {
        SCOPED_TRACE(c.won ? "strong crowd" : "lone fighter");
        game.reset();
        game = Boot();
        HandOver(c.crowd);
        ASSERT_FALSE(Board().EnemyGridSetting->CountBotsOnGrid.empty());
        Run(*game, "button 3");
        for (int i = 0; i < 60 && !GameCore::Instance()->isGameOver &&
                        !Board().EnemyGridSetting->CountBotsOnGrid.empty();
             ++i)
            Run(*game, "frames 60");
        EXPECT_EQ(GameCore::Instance()->isGameOver, !c.won);
        EXPECT_EQ(Board().EnemyGridSetting->CountBotsOnGrid.empty(), c.won);
    }
}

// Walks the avatar with the joystick straight at a point of the park, then lets go.
class ParkWalk {
  public:
    ParkWalk(MergeBoardTest& t, Game& g) : t_(t), g_(g) {}
    bool To(const Vec3& target, float within = 0.6f) {
        const Ref<Caesar> c = GameManager::Instance()->IdleSetting->CaeserBot;
        for (int i = 0; i < 400; ++i) {
            if (!c)
                return true;  // the level ended under the avatar's feet
            Vec3 d = target - c->transform().position();
            d.y = 0;
            if (glm::length(d) <= within) {
                t_.Script(g_, "joystick 0 0\nframes 1");
                return true;
            }
            d = glm::normalize(d);
            t_.Script(g_, fmt::format("joystick {:.3f} {:.3f}\nframes 1", d.x, d.z));
        }
        t_.Script(g_, "joystick 0 0\nframes 1");
        return false;
    }

  private:
    MergeBoardTest& t_;
    Game& g_;
};

std::vector<int> MergeBoardTest::PayAndPlace(ActionBot& station) {
    Run(*game, "call CheatPanel AddCoins\ncall CheatPanel AddCoins\nframes 1");
    ParkWalk walk(*this, *game);
    std::vector<int> counts;
    if (!walk.To(station._triggersAction[0]->transform().position()))
        return counts;
    const TriggerAction& botZone = *station._triggersAction[1];
    for (int f = 0; f < 600; ++f) {
        Run(*game, "frames 1");
        if (station.placeBot)
            break;
        counts.push_back(station.currentValueDelay);
        // The zone shows the same count as the station holds, once the hold has begun.
        if (station.currentValueDelay < station.maxValueDelay) {
            EXPECT_EQ(botZone.currentPrice, station.currentValueDelay) << "frame " << f;
        }
    }
    return counts;
}

bool MergeBoardTest::CollectPile(ActionBot& station) {
    ParkWalk walk(*this, *game);
    for (int i = 0; i < 300; ++i) {
        Ref<Coin> next;
        for (const auto& c : station.countCoins)
            if (c)
                next = c;
        if (!next)
            return true;
        const Vec3 at = next->transform().position();
        walk.To(at, 0.3f);
        Run(*game, "frames 1");
    }
    return false;
}

bool MergeBoardTest::PassAtTheFinish() {
    const int level = GameData::Instance()->userData.level;
    GameObject* finish = nullptr;
    for (const auto& o : game->engine().scene.objects())
        if (o->tag == "Finish" && o->activeInHierarchy())
            finish = o.get();
    if (!finish)
        return false;
    const Vec3 at = finish->transform().position();
    ParkWalk(*this, *game).To(at, 0.2f);
    Run(*game, "frames 5");
    return GameData::Instance()->userData.level == level + 1;
}

TEST_F(MergeBoardTest, ALevelPlaysFromTheFightToTheFinish) {
    HandOver({"fighter_3", "fighter_3", "fighter_2"});
    Run(*game, "button 3");
    GameManager* gm = GameManager::Instance();
    for (int i = 0; i < 60 && !gm->isIdlePart; ++i)
        Run(*game, "frames 60");
    ASSERT_TRUE(gm->isIdlePart) << "battle won, best bot handed to the avatar";
    IdleSetting& park = *gm->IdleSetting;
    Caesar& avatar = *park.CaeserBot;
    ASSERT_EQ(avatar.GetCountBotResource(), 1);
    // A second bot of the same kind, as the next level's winner would bring.
    avatar.SetPlayerBots({{avatar.botsResource[0]->NameBot}});
    Run(*game, "call CheatPanel AddCoins\ncall CheatPanel AddCoins\nframes 1");
    const int money = GameData::Instance()->userData.money;

    ActionBot& station = *park.countActions[0];
    ParkWalk walk(*this, *game);
    const size_t labelsBefore = Traced(*game, "hud_label").size();
    ASSERT_TRUE(walk.To(station._triggersAction[0]->transform().position()));
    Run(*game, "frames 150");
    EXPECT_TRUE(station.isPay);
    // The price paid a step at a time, each step shown on the zone's price label.
    const std::string priceLabel = station._triggersAction[0]->priceText->gameObject().name;
    std::vector<std::string> shown;
    const auto labels = Traced(*game, "hud_label");
    for (size_t i = labelsBefore; i < labels.size(); ++i)
        if (labels[i]["object"] == priceLabel)
            shown.push_back(labels[i]["text"]);
    ASSERT_GT(station.countTakeMoney, 0);
    ASSERT_EQ(station.priceActivePlace % station.countTakeMoney, 0) << "steps land on 0";
    std::vector<std::string> steps;
    for (int left = station.priceActivePlace - station.countTakeMoney; left >= 0;
         left -= station.countTakeMoney)
        steps.push_back(std::to_string(left) + "$");
    EXPECT_GE(steps.size(), 2u);
    EXPECT_EQ(shown, steps);
    EXPECT_EQ(GameData::Instance()->userData.money, money - station.priceActivePlace);
    Run(*game, "frames 120");
    ASSERT_TRUE(station.placeBot) << "the bot zone places a carried bot";
    EXPECT_EQ(avatar.GetCountBotResource(), 1);
    const int level = station.placeBot->mergeLevel;

    ASSERT_TRUE(walk.To(station._triggersAction[2]->transform().position()));
    Run(*game, "frames 120");
    ASSERT_TRUE(station.placeBot);
    EXPECT_EQ(station.placeBot->mergeLevel, level + 1) << "merged into the next level";
    EXPECT_EQ(avatar.GetCountBotResource(), 0);

    // The first placement lays out a pile of coins; walking over them pays.
    Run(*game, "frames 330");
    ASSERT_FALSE(station.countCoins.empty());
    const int before = GameData::Instance()->userData.money;
    for (const auto& coin : std::vector<Ref<Coin>>(station.countCoins))
        if (coin)
            walk.To(coin->transform().position(), 0.3f);
    EXPECT_GT(GameData::Instance()->userData.money, before);

    const int profileLevel = GameData::Instance()->userData.level;
    GameObject* finish = nullptr;
    for (const auto& o : game->engine().scene.objects())
        if (o->tag == "Finish" && o->activeInHierarchy())
            finish = o.get();
    ASSERT_NE(finish, nullptr);
    walk.To(finish->transform().position(), 0.2f);
    Run(*game, "frames 5");
    EXPECT_EQ(GameData::Instance()->userData.level, profileLevel + 1) << "the level is passed";
}

// The boxing station's hold of 20 steps, sampled every frame: 19 waits between the steps, and
// the bot placed on the step that reaches zero.
TEST_F(MergeBoardTest, AHoldOfTwentyPlacesTheBotOnTheStepThatReachesZero) {
    ASSERT_TRUE(ToThePark({"fighter_3", "fighter_3", "fighter_2"}));
    IdleSetting& park = *GameManager::Instance()->IdleSetting;
    Caesar& avatar = *park.CaeserBot;
    ActionBot& station = *park.countActions[0];
    ASSERT_EQ(station.maxValueDelay, 20);
    ASSERT_EQ(avatar.GetCountBotResource(), 1);
    const std::vector<int> counts = PayAndPlace(station);
    ASSERT_TRUE(station.placeBot) << "the hold places the carried bot";
    ASSERT_TRUE(station.isPay);

    // Consecutive equal samples are one step; the payment before the hold shows the full count.
    std::vector<int> steps;
    for (const int c : counts)
        if (steps.empty() || steps.back() != c)
            steps.push_back(c);
    std::vector<int> expected;
    for (int c = 20; c >= 1; --c)
        expected.push_back(c);
    EXPECT_EQ(steps, expected) << "20 steps, one wait between each two; never 0 unplaced";
    // The frame that takes the count from 1 to 0 places the bot and resets the hold.
    EXPECT_EQ(station.currentValueDelay, 20);
    EXPECT_EQ(station._triggersAction[1]->currentPrice, 20) << "the zone shows an empty fill";
    EXPECT_EQ(avatar.GetCountBotResource(), 0);
    EXPECT_FALSE(station._triggersAction[1]->gameObject().activeSelf());
}

// The boxing bar counts 6 payouts at 2 a pile: the bot falls asleep on the third pile, each pile
// coming once per level. All three levels are played: the first places the bot (its pile comes
// 5.3 s later), the next two find their pile laid out by the park's restore from the park file.
TEST_F(MergeBoardTest, TheStationBotSleepsWhenItsThirdPileIsCollected) {
    const std::vector<std::string> crowd{"fighter_3", "fighter_3", "fighter_2"};
    for (int pile = 1; pile <= 3; ++pile) {
        SCOPED_TRACE(testing::Message() << "pile " << pile);
        ASSERT_TRUE(ToThePark(crowd));
        ActionBot& station = *GameManager::Instance()->IdleSetting->countActions[0];
        if (pile == 1) {
            ASSERT_FALSE(station.placeBot);
            PayAndPlace(station);
            ASSERT_TRUE(station.placeBot);
            Run(*game, "frames 330");
        } else {
            ASSERT_TRUE(station.placeBot) << "restored from the park file";
            EXPECT_EQ(station.WaitBarBotUi->GetCountTake(), 8 - 2 * pile);
        }
        ASSERT_FALSE(station.countCoins.empty()) << "a pile waits";
        ASSERT_TRUE(CollectPile(station));
        Run(*game, "frames 2");
        const Ref<PlayerBot> bot = station.placeBot;
        ASSERT_TRUE(bot);
        EXPECT_EQ(station.WaitBarBotUi->GetCountTake(), 6 - 2 * pile);
        EXPECT_EQ(station.isSleepBot, pile == 3);
        EXPECT_EQ(bot->_animator->state(), pile == 3 ? "Sleep" : "Boxing");
        EXPECT_EQ(station._triggersAction[1]->gameObject().activeSelf(), pile == 3)
            << "the bot zone opens for a fresh bot";
        EXPECT_EQ(station._triggersAction[2]->gameObject().activeSelf(), pile != 3);
        if (pile < 3) {
            ASSERT_TRUE(PassAtTheFinish());
        }
    }
    const Json record =
        Json::parse(ReadFile(dir / "idlePart/IDLE_COMPONENT.json"))["_IdleComponents"][0];
    EXPECT_EQ(record["isSleep"], true);
    EXPECT_EQ(record["lastCountTake"], 0);
}

}  // namespace
}  // namespace cf::test
