// Every moment of a level sounds its clip on the frame it happens, as the agent plays it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "AutoplayRun.h"
#include "GameHarness.h"
#include "TestSupport.h"
#include "bots/Arrow.h"
#include "bots/Bot.h"
#include "bots/HealthBar.h"
#include "bots/PlayerBot.h"
#include "core/GameManager.h"
#include "idle/ActionBot.h"
#include "merge/GridPoint.h"
#include "merge/GridSetting.h"
#include "merge/MergeSetting.h"
#include "persistence/GameData.h"
#include "platform/Random.h"
#include "runner/BotsController.h"
#include "runner/Coin.h"
#include "runner/Trap.h"

namespace cf {
namespace {

using Json = nlohmann::ordered_json;

// What the scene holds between two frames, as far as the moments show in it.
struct Snapshot {
    const void* level = nullptr;
    std::set<const void*> coins, arrows, walls, piles, spectators;
    // Bots that may still join the crowd, and crowd members a trap may still take.
    std::set<const void*> idle, recruited, running, trapped;
    int playerCells = 0;
    bool merging = false;
    std::map<const void*, float> health;
    int enemies = -1;
    std::map<const void*, int> prices;
    std::set<const void*> paid;
};

Snapshot Look(Engine& e) {
    Snapshot s;
    Scene& scene = e.scene;
    const GameData* data = GameData::Instance();
    s.level = data ? data->CurrentLvl.get() : nullptr;
    for (Coin* c : scene.FindAll<Coin>())
        s.coins.insert(c);
    for (Arrow* a : scene.FindAll<Arrow>())
        s.arrows.insert(a);
    for (Trap* t : scene.FindAll<Trap>())
        if (t->isWallCrash)
            s.walls.insert(t);
    for (PlayerBot* b : scene.FindAll<PlayerBot>()) {
        (b->isAddToList ? s.recruited : s.idle).insert(b);
        (b->isRemoveToList ? s.trapped : s.running).insert(b);
    }
    for (Bot* b : scene.FindAll<Bot>())
        if (b->healthBar)
            s.health[b] = b->healthBar->currentFill;
    const GameManager* gm = GameManager::Instance();
    s.merging = gm && gm->isMergePart;
    if (gm && gm->MergeSetting) {
        if (const GridSetting* g = gm->MergeSetting->PlayerGridSetting.get())
            s.playerCells = static_cast<int>(g->CountBotsOnGrid.size());
        if (const GridSetting* g = gm->MergeSetting->EnemyGridSetting.get())
            s.enemies = static_cast<int>(g->CountBotsOnGrid.size());
    }
    for (ActionBot* a : scene.FindAll<ActionBot>()) {
        s.prices[a] = a->currentPrice;
        if (a->isPay)
            s.paid.insert(a);
        for (const auto& c : a->countCoins)
            if (c)
                s.piles.insert(c.get());
        for (const auto& p : a->countSpectators)
            if (p)
                s.spectators.insert(p.get());
    }
    return s;
}

size_t Gone(const std::set<const void*>& before, const std::set<const void*>& after) {
    size_t n = 0;
    for (const void* p : before)
        n += after.count(p) ? 0 : 1;
    return n;
}

// Those of before that are in the other state now: bots spawned in that state are no moment.
int Turned(const std::set<const void*>& before, const std::set<const void*>& now) {
    int n = 0;
    for (const void* p : before)
        n += now.count(p) ? 1 : 0;
    return n;
}

// How often a moment happened between two looks; -1 where the look cannot count it exactly,
// only whether it happened at all (1) or not (0).
using Count = std::function<int(const Snapshot& was, const Snapshot& is)>;

struct Moment {
    const char* clip;
    Count count;
    bool exact;
};

const std::vector<Moment>& Moments() {
    static const std::vector<Moment> table{
        {"coin", [](auto& a, auto& b) { return int(Gone(a.coins, b.coins)); }, true},
        {"recruit", [](auto& a, auto& b) { return Turned(a.idle, b.recruited); }, true},
        {"trap_kill", [](auto& a, auto& b) { return Turned(a.running, b.trapped); }, true},
        {"wall_break", [](auto& a, auto& b) { return int(Gone(a.walls, b.walls)); }, true},
        {"merge",
         [](auto& a, auto& b) {
             return a.merging ? std::max(0, a.playerCells - b.playerCells) : 0;
         },
         true},
        {"arrow", [](auto& a, auto& b) { return int(Gone(b.arrows, a.arrows)); }, true},
        // Blows land on bots whose health may already be gone: only that some landed.
        {"hit",
         [](auto& a, auto& b) {
             for (const auto& [bot, health] : b.health)
                 if (a.health.count(bot) && health < a.health.at(bot))
                     return 1;
             return 0;
         },
         false},
        // The hand-over takes the best survivor off the grid as the last enemy is gone.
        {"victory",
         [](auto& a, auto& b) {
             return a.enemies >= 0 && b.enemies == 0 && !a.merging && b.playerCells < a.playerCells
                        ? 1
                        : 0;
         },
         true},
        {"pay_tick",
         [](auto& a, auto& b) {
             int n = 0;
             for (const auto& [station, price] : b.prices)
                 if (a.prices.count(station) && price < a.prices.at(station) &&
                     !b.paid.count(station))
                     ++n;
             return n;
         },
         true},
        {"station_bought", [](auto& a, auto& b) { return int(Gone(b.paid, a.paid)); }, true},
        {"payout", [](auto& a, auto& b) { return Gone(b.piles, a.piles) ? 1 : 0; }, true},
        {"cheer", [](auto& a, auto& b) { return Gone(b.spectators, a.spectators) ? 1 : 0; }, true},
    };
    return table;
}

void WriteProfile(const test::TempDir& dir, int money, bool sound, int levelTemplate) {
    std::filesystem::create_directories(dir / "data");
    std::ofstream(dir / "data/USER_DATA.json")
        << Json{{"level", 1},     {"attempt", 1},      {"money", money},
                {"sound", sound}, {"vibration", true}, {"levelNumPrefab", levelTemplate}}
               .dump();
}

// Puts one breakable wall and one killing trap where the crowd runs, and drops one bot on a
// bot it cannot merge with: the agent steers clear of both and never makes a wrong drop.
struct Helper {
    bool placed = false;
    bool missed = false;
    void operator()(Engine& e) {
        GameManager* gm = GameManager::Instance();
        if (!gm)
            return;
        if (gm->isRunnerPart && !placed && gm->_BotsController) {
            const Vec3 forward = gm->_BotsController->transform().forward();
            const Vec3 ahead = gm->_BotsController->transform().position() + forward * 3.0f;
            Trap* wall = nullptr;
            for (Trap* t : e.scene.FindAll<Trap>())
                if (t->isWallCrash && !wall)
                    wall = t;
            if (!wall)
                return;
            placed = true;
            wall->transform().SetPosition(ahead);
            for (Trap* t : e.scene.FindAll<Trap>())
                if (!t->isWallCrash && !t->isMove) {
                    t->transform().SetPosition(ahead + forward * 6.0f);
                    break;
                }
        }
        if (gm->isMergePart && !missed && gm->MergeSetting) {
            MergeSetting& board = *gm->MergeSetting;
            std::vector<GridPoint*> cells;
            for (GridPoint* c : e.scene.FindAll<GridPoint>())
                if (c->botThisPoint && dynamic_cast<PlayerBot*>(c->botThisPoint.get()))
                    cells.push_back(c);
            for (GridPoint* a : cells)
                for (GridPoint* b : cells) {
                    Bot& x = *a->botThisPoint;
                    Bot& y = *b->botThisPoint;
                    if (missed || (x.typeBot == y.typeBot && x.mergeLevel == y.mergeLevel))
                        continue;
                    missed = true;
                    board.selectionBot = Ref<Bot>(&x);
                    board.firstGridPoint = Ref<GridPoint>(a);
                    board.currentGridPoint = Ref<GridPoint>(b);
                    board.InsertPlayer();
                }
        }
    }
};

struct Case {
    const char* name;
    bool sound;
    bool help;
    int levelTemplate;            // a level whose play has the moments below
    std::set<std::string> heard;  // clips the level must sound at least once
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class SoundMomentsTest : public ::testing::TestWithParam<Case> {
  protected:
    test::TempDir dir;
};

TEST_P(SoundMomentsTest, EachMomentSoundsItsClipOnItsFrame) {
    const Case& c = GetParam();
    WriteProfile(dir, 450, c.sound, c.levelTemplate);
    GameOptions o;
    o.assetsDir = CROWDFORGE_TEST_ASSETS;
    o.dataDir = dir.str();
    o.echoLog = false;
    o.seed = 2;
    AutoplayOptions ap;
    ap.seed = 2;
    ap.levels = 1;

    Snapshot was;
    bool first = true;
    Helper help;
    std::map<std::string, int> played, happened;
    std::vector<std::string> away;  // moments without their sound, or sounds without a moment
    std::vector<std::string> music;
    ap.beforeFrame = [&](Game& g) {
        Engine& e = g.engine();
        Snapshot is = Look(e);
        std::map<std::string, int> heard;
        long frame = -1;
        for (const std::string& line : e.trace.lines()) {
            const Json j = Json::parse(line);
            frame = j["frame"].get<long>();
            if (j["type"] == "sound")
                ++heard[j.value("name", "")];
            else if (j["type"] == "music")
                music.push_back(j["clip"]);
        }
        e.trace.ClearMemory();
        e.trace.KeepInMemory(true);
        // Either firework is the same moment.
        for (const auto& [clip, n] : heard)
            played[clip.rfind("fireworks_", 0) == 0 ? "fireworks" : clip] += n;
        // A new level replaces everything: nothing it removed was a moment.
        if (!first && was.level == is.level && c.sound) {
            for (const Moment& m : Moments()) {
                const int n = m.count(was, is);
                happened[m.clip] += n;
                const int got = heard.count(m.clip) ? heard[m.clip] : 0;
                if (m.exact ? got != n : (n > 0 && got == 0))
                    away.push_back(
                        fmt::format("frame {}: {} x{} heard x{}", frame, m.clip, n, got));
            }
        }
        first = false;
        was = std::move(is);
        if (c.help)
            help(e);
    };
    const AutoplayResult result = RunAutoplay(o, ap, nullptr);
    ASSERT_TRUE(result.errors.empty()) << result.errors.front();
    ASSERT_EQ(result.runs.size(), 1u);
    EXPECT_EQ(result.runs[0].outcome, "won");
    if (!c.sound) {
        EXPECT_TRUE(played.empty()) << played.begin()->first;
        EXPECT_TRUE(music.empty()) << music.front();
        return;
    }
    std::string misses;
    for (size_t i = 0; i < away.size() && i < 8; ++i)
        misses += "\n" + away[i];
    EXPECT_TRUE(away.empty()) << away.size() << " misses:" << misses;
    for (const std::string& clip : c.heard)
        EXPECT_GT(played[clip], 0) << clip << " never sounded";
    // The run's loop, the battle's, then the park's.
    EXPECT_EQ(music,
              (std::vector<std::string>{"music_run.wav", "music_battle.wav", "music_park.wav"}));
}

INSTANTIATE_TEST_SUITE_P(
    ShippedScene, SoundMomentsTest,
    ::testing::Values(
        Case{"WonAndBought",
             true,
             false,
             1,
             {"tap", "coin", "recruit", "merge", "hit", "arrow", "death", "victory", "fireworks",
              "level_passed", "pay_tick", "station_bought", "payout", "cheer"}},
        Case{"WallTrapAndWrongDrop", true, true, 0, {"wall_break", "trap_kill", "merge_miss"}},
        Case{"Silent", false, true, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

class ClipTableTest : public test::GameHarness {};

// A quick run of coins climbs in pitch a step at a time up to the streak's top and starts low
// again after a pause, each play with its table's gain and voices; the pitches come from the
// clip's own generator, so the game's shared random numbers are the same as without any sound.
TEST_F(ClipTableTest, AStreakClimbsAndSoundsNeverDrawFromTheGamesRandomNumbers) {
    std::vector<float> draws;
    for (const bool play : {false, true}) {
        std::filesystem::remove_all(dir.str());
        auto g = Boot();
        std::string script = "frames 2\n";
        for (int i = 0; play && i < 30; ++i)
            script += "call AudioManager Play coin\nframes 2\n";
        if (play)
            script += "frames 60\ncall AudioManager Play coin\n";
        Run(*g, script);
        draws.push_back(Random::value());
        if (!play)
            continue;
        const auto sounds = Traced(*g, "sound");
        ASSERT_EQ(sounds.size(), 31u);
        std::vector<float> pitch;
        for (const auto& s : sounds) {
            EXPECT_EQ(s["clip"], "coin.wav");
            EXPECT_EQ(s["voices"], 3);
            EXPECT_FLOAT_EQ(s["gain"].get<float>(), 0.7f);
            pitch.push_back(s["pitch"].get<float>());
        }
        const float semitone = std::pow(2.0f, 1.0f / 12);
        // The table's variation is a percent either way: a step is about a semitone.
        for (int i = 1; i <= 12; ++i)
            EXPECT_NEAR(pitch[i] / pitch[i - 1], semitone, 0.025f) << "step " << i;
        EXPECT_NEAR(pitch[29] / pitch[0], std::pow(semitone, 12.0f), 0.05f) << "held at the top";
        EXPECT_NEAR(pitch[30], 1, 0.011f) << "a pause starts the streak over";
        // Not all alike: each play draws its own small variation.
        EXPECT_NE(pitch[15], pitch[16]);
    }
    EXPECT_EQ(draws[0], draws[1]);
}

// A clip the table lacks plays nothing and says so once, not at every call.
TEST_F(ClipTableTest, AClipTheTableLacksIsLoggedOnceAndSilent) {
    auto g = Boot();
    Run(*g, "frames 1\ncall AudioManager Play nothing_here\ncall AudioManager Play nothing_here");
    EXPECT_TRUE(Traced(*g, "sound").empty());
    EXPECT_EQ(Logs(*g, "sound: the clip table has no \"nothing_here\"").size(), 1u);
}

}  // namespace
}  // namespace cf
