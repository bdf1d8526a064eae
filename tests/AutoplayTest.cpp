// The autoplay agent plays the shipped levels through the player's inputs only.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <tuple>

#include "AutoplayRun.h"
#include "GameHarness.h"
#include "persistence/GameData.h"

namespace cf {
namespace {

using Json = nlohmann::ordered_json;

// How many level templates the shipped scene lists, read once for the test parameters.
int ShippedLevelCount() {
    std::ifstream in(std::string(CROWDFORGE_TEST_ASSETS) + "/scene.json");
    const Json scene = Json::parse(in, nullptr, false);
    int count = 0;
    std::function<void(const Json&)> walk = [&](const Json& j) {
        if (j.is_object()) {
            if (j.contains("levelsPrefab") && j["levelsPrefab"].is_array())
                count = static_cast<int>(j["levelsPrefab"].size());
            for (const auto& [k, v] : j.items())
                walk(v);
        } else if (j.is_array()) {
            for (const auto& v : j)
                walk(v);
        }
    };
    walk(scene);
    return count;
}

// A fresh profile that starts at the given level template.
void WriteProfile(const test::TempDir& dir, int levelIndex, int money = 0, bool sound = true,
                  int level = 1) {
    std::filesystem::create_directories(dir / "data");
    std::ofstream(dir / "data/USER_DATA.json") << Json{
        {"dataVersion", 0},
        {"level", level},
        {"questionIndex", 0},
        {"questionIndexObstacle", 0},
        {"zone", 1},
        {"bestScore", 0},
        {"attempt", 1},
        {"money", money},
        {"sound", sound},
        {"vibration", true},
        {"countShown", 1},
        {"levelNumPrefab", levelIndex},
        {"countShowTutorRunner", 0},
        {"countShowTutorMerge", 0}}.dump();
}

GameOptions Options(const test::TempDir& dir, std::uint32_t seed) {
    GameOptions o;
    o.assetsDir = CROWDFORGE_TEST_ASSETS;
    o.dataDir = dir.str();
    o.echoLog = false;
    o.seed = seed;
    return o;
}

std::string Log(const AutoplayResult& r) {
    std::string out;
    for (const auto& run : r.runs)
        out += FormatLevelRun(run) + "\n";
    return out;
}

class LevelWonTest : public ::testing::TestWithParam<std::tuple<int, std::uint32_t>> {
  protected:
    test::TempDir dir;
};

// A level a player can win: the agent wins it within three attempts, for each seed.
TEST_P(LevelWonTest, TheAgentWinsTheLevelWithinThreeAttempts) {
    const auto [index, seed] = GetParam();
    WriteProfile(dir, index);
    AutoplayOptions ap;
    ap.seed = seed;
    ap.levels = 3;
    ap.frameLimitPerLevel = 60 * 60 * 3;
    ap.enough = [](const std::vector<LevelRun>& runs) { return runs.back().outcome == "won"; };
    const AutoplayResult result = RunAutoplay(Options(dir, seed), ap, nullptr);
    ASSERT_TRUE(result.errors.empty()) << result.errors.front();
    ASSERT_FALSE(result.runs.empty());
    EXPECT_EQ(result.runs.back().outcome, "won") << Log(result);
    EXPECT_EQ(result.relaunches, 0) << Log(result);
    for (const auto& r : result.runs)
        EXPECT_EQ(r.levelTemplate, result.runs.front().levelTemplate) << "a loss replays the level";
}

INSTANTIATE_TEST_SUITE_P(ShippedLevels, LevelWonTest,
                         ::testing::Combine(::testing::Range(0, ShippedLevelCount()),
                                            ::testing::Values(1u, 2u, 3u)),
                         [](const auto& info) {
                             return "level" + std::to_string(std::get<0>(info.param)) + "_seed" +
                                    std::to_string(std::get<1>(info.param));
                         });

// The shipped data with every enemy at this health: 1 wins any battle at once, a huge value
// loses it.
std::string AssetsWithEnemyHealth(const test::TempDir& dir, int health) {
    const std::string assets = dir / "assets";
    std::filesystem::copy(CROWDFORGE_TEST_ASSETS, assets, std::filesystem::copy_options::recursive);
    for (const auto& entry : std::filesystem::directory_iterator(assets + "/templates/bots")) {
        Json bot = Json::parse(test::ReadFile(entry.path().string()));
        bool enemy = false;
        for (auto& c : bot["components"])
            if (c["type"] == "EnemyBot") {
                c["countHealth"] = health;
                enemy = true;
            }
        if (enemy)
            test::WriteFile(entry.path().string(), bot.dump(2));
    }
    return assets;
}

struct SoundCase {
    const char* name;
    int enemyHealth;
    bool sound;
    const char* outcome;
    std::vector<std::string> clips;  // the clips heard, in order
};

void PrintTo(const SoundCase& c, std::ostream* os) {
    *os << c.name;
}

class LevelSoundTest : public ::testing::TestWithParam<SoundCase> {
  protected:
    test::TempDir dir;
};

// The sounds bound in the data; a level the agent plays hears each at its moment: a tap
// with every button pressed, fireworks as the avatar cheers the won battle, and the outcome's
// own sound with its report. With sound switched off it hears nothing at all. (The moments the
// game's code names have a test of their own.)
TEST_P(LevelSoundTest, EachMomentSoundsOnlyWithSoundOn) {
    const SoundCase& c = GetParam();
    WriteProfile(dir, 0, 0, c.sound);
    GameOptions o = Options(dir, 5);
    o.assetsDir = AssetsWithEnemyHealth(dir, c.enemyHealth);
    o.tracePath = dir / "trace.jsonl";
    AutoplayOptions ap;
    ap.seed = 5;
    ap.levels = 1;
    const AutoplayResult result = RunAutoplay(o, ap, nullptr);
    ASSERT_TRUE(result.errors.empty()) << result.errors.front();
    ASSERT_EQ(result.runs.size(), 1u);
    ASSERT_EQ(result.runs[0].outcome, c.outcome) << Log(result);

    std::vector<std::string> clips;
    std::multiset<long> soundFrames, momentFrames;
    std::istringstream lines(test::ReadFile(dir / "trace.jsonl"));
    for (std::string line; std::getline(lines, line);) {
        const Json j = Json::parse(line);
        const long frame = j["frame"].get<long>();
        const std::string type = j["type"];
        if (type == "sound" && !c.sound) {
            clips.push_back(j["clip"]);
        } else if (type == "sound") {
            const std::string clip = j["clip"];
            if (clip != "tap.wav" && clip != "level_passed.wav" && clip != "game_over.wav" &&
                clip.rfind("fireworks_", 0) != 0)
                continue;
            clips.push_back(clip);
            soundFrames.insert(frame);
        } else if (type == "button" ||
                   (type == "animation" && j["object"] == "Caesar" && j["trigger"] == "Victory") ||
                   (type == "level_report" &&
                    j["text"].get<std::string>().rfind("pim_lvl_started", 0) != 0)) {
            momentFrames.insert(frame);
        }
    }
    // The two firework clips are picked at random; either is the same moment.
    for (auto& clip : clips)
        if (clip.rfind("fireworks_", 0) == 0)
            clip = "fireworks";
    ASSERT_FALSE(momentFrames.empty()) << "the trace holds the level";
    EXPECT_EQ(clips, c.clips);
    if (c.sound) {
        EXPECT_EQ(soundFrames, momentFrames) << "a sound away from its moment";
    }
}

INSTANTIATE_TEST_SUITE_P(
    ShippedScene, LevelSoundTest,
    ::testing::Values(
        SoundCase{"Won", 1, true, "won", {"tap.wav", "tap.wav", "fireworks", "level_passed.wav"}},
        SoundCase{"Lost", 1000000, true, "lost", {"tap.wav", "tap.wav", "game_over.wav"}},
        SoundCase{"WonSilent", 1, false, "won", {}},
        SoundCase{"LostSilent", 1000000, false, "lost", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The trace lines of one type, parsed.
std::vector<Json> TraceOf(const std::string& path, const std::string& type) {
    std::vector<Json> out;
    std::istringstream lines(test::ReadFile(path));
    for (std::string line; std::getline(lines, line);) {
        Json j = Json::parse(line);
        if (j["type"] == type)
            out.push_back(std::move(j));
    }
    return out;
}

struct OutcomeCase {
    const char* name;
    int level;  // the profile's level number
    int enemyHealth;
    const char* outcome;
    const char* report;  // the level report the trace must hold
};

void PrintTo(const OutcomeCase& c, std::ostream* os) {
    *os << c.name;
}

class LevelOutcomeTest : public ::testing::TestWithParam<OutcomeCase> {
  protected:
    test::TempDir dir;
};

// The agent says what the game reported, at any level number: at the largest one the number
// stays as it is when the level is passed.
TEST_P(LevelOutcomeTest, TheAgentReportsTheOutcomeTheGameReported) {
    const OutcomeCase& c = GetParam();
    WriteProfile(dir, 3, 0, false, c.level);
    GameOptions o = Options(dir, 6);
    o.assetsDir = AssetsWithEnemyHealth(dir, c.enemyHealth);
    o.tracePath = dir / "trace.jsonl";
    AutoplayOptions ap;
    ap.seed = 6;
    ap.levels = 1;
    const AutoplayResult result = RunAutoplay(o, ap, nullptr);
    ASSERT_TRUE(result.errors.empty()) << result.errors.front();
    ASSERT_EQ(result.runs.size(), 1u);
    EXPECT_EQ(result.runs[0].outcome, c.outcome) << Log(result);
    EXPECT_EQ(result.runs[0].level, c.level);
    int reports = 0;
    for (const Json& r : TraceOf(dir / "trace.jsonl", "level_report"))
        reports += r["text"].get<std::string>().rfind(c.report, 0) == 0;
    EXPECT_EQ(reports, 1) << c.report;
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelOutcomeTest,
                         ::testing::Values(OutcomeCase{"WonAtLevel3", 3, 1, "won",
                                                       "pim_lvl_completed (3, "},
                                           OutcomeCase{"WonAtTheLastButOne", 2147483646, 1, "won",
                                                       "pim_lvl_completed (2147483646, "},
                                           OutcomeCase{"WonAtTheLargest", 2147483647, 1, "won",
                                                       "pim_lvl_completed (2147483647, "},
                                           OutcomeCase{"LostAtTheLargest", 2147483647, 1000000,
                                                       "lost", "pim_lvl_faild (2147483647, "}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each level run leaves one line of figures in the trace: its phases add up to the run, the
// track's coins and the battle's survivors are counted, and a player with money enough buys and
// opens a station in the park.
TEST(AutoplayFiguresTest, EachLevelRunTracesItsPhasesMoneyAndRewards) {
    test::TempDir dir;
    WriteProfile(dir, 1, 500, false);
    GameOptions o = Options(dir, 7);
    o.assetsDir = AssetsWithEnemyHealth(dir, 1);
    o.tracePath = dir / "trace.jsonl";
    AutoplayOptions ap;
    ap.seed = 7;
    ap.levels = 1;
    const AutoplayResult result = RunAutoplay(o, ap, nullptr);
    ASSERT_EQ(result.runs.size(), 1u);
    ASSERT_EQ(result.runs[0].outcome, "won") << Log(result);
    const std::vector<Json> lines = TraceOf(dir / "trace.jsonl", "autoplay_level");
    ASSERT_EQ(lines.size(), 1u);
    const Json& f = lines[0];
    EXPECT_EQ(f["outcome"], "won");
    EXPECT_EQ(f["crowd"], result.runs[0].crowdAtTrackEnd);
    double phases = 0;
    for (const char* p : {"waiting", "runner", "merge", "battle", "park"}) {
        EXPECT_GT(f["phases"][p].get<double>(), 0) << p;
        phases += f["phases"][p].get<double>();
    }
    EXPECT_NEAR(phases, f["seconds"].get<double>(), 0.3);
    EXPECT_GT(f["coinsTrack"].get<int>(), 0);
    EXPECT_GT(f["survivors"].get<int>(), 0);
    EXPECT_EQ(f["moneyBefore"].get<int>() + f["coinsTrack"].get<int>() + f["coinsPark"].get<int>() -
                  f["spent"].get<int>(),
              f["moneyAfter"].get<int>());
    std::set<std::string> kinds;
    for (const Json& r : f["rewards"])
        kinds.insert(r["kind"]);
    EXPECT_TRUE(kinds.count("purchase")) << f.dump();
    EXPECT_TRUE(kinds.count("opened")) << f.dump();
}

class AutoplayGameTest : public test::GameHarness {};

// From a fresh profile: start button, runner, merge, battle, hand-over and park, then on to
// the next levels; the park grows through its file and the level counters follow.
TEST_F(AutoplayGameTest, AFreshProfilePlaysOnThroughTheLevelsAndTheParkGrows) {
    AutoplayOptions ap;
    ap.seed = 2;
    ap.levels = 4;
    const AutoplayResult result = RunAutoplay(Options(dir, 2), ap, nullptr);
    ASSERT_TRUE(result.errors.empty()) << result.errors.front();
    ASSERT_EQ(result.runs.size(), 4u);
    const std::string log = Log(result);
    int wins = 0;
    for (const auto& r : result.runs) {
        EXPECT_GT(r.crowdAtTrackEnd, 0) << log;
        wins += r.outcome == "won";
    }
    EXPECT_GE(wins, 3) << log;
    EXPECT_GT(result.runs.front().moneyAfter, result.runs.front().moneyBefore)
        << "coins were collected\n"
        << log;

    const Json profile = Profile();
    EXPECT_EQ(profile["level"], 1 + wins);
    EXPECT_EQ(profile["attempt"], 1 + static_cast<int>(result.runs.size()));
    EXPECT_EQ(profile["money"], result.runs.back().moneyAfter);

    // Some station was bought and given a bot, and the file says so.
    const Json park = Json::parse(test::ReadFile(dir / "idlePart/IDLE_COMPONENT.json"));
    int working = 0;
    for (const auto& s : park["_IdleComponents"])
        working += s["isPay"].get<bool>() && s["nameBot"] != "Empty";
    EXPECT_GE(working, 1) << park.dump(1) << "\n" << log;
}

// A level that never spawns (here the template list is emptied before the first spawn) is
// given up like one that takes too long, as a run of its own, and the game is started again.
TEST_F(AutoplayGameTest, ALevelThatNeverSpawnsIsGivenUpLikeASlowOne) {
    AutoplayOptions ap;
    ap.seed = 3;
    ap.levels = 1;
    ap.frameLimitPerLevel = 600;
    bool emptied = false;
    ap.beforeFrame = [&](Game&) {
        if (!emptied)
            GameData::Instance()->levelsPrefab.clear();
        emptied = true;
    };
    const AutoplayResult result = RunAutoplay(Options(dir, 3), ap, nullptr);
    ASSERT_EQ(result.runs.size(), 1u) << Log(result);
    EXPECT_EQ(result.runs[0].outcome, "stuck");
    EXPECT_EQ(result.runs[0].levelTemplate, "(no level)");
    EXPECT_EQ(result.relaunches, 1);
}

// Progress that cannot be saved is said once for the whole run, though each restart of the game
// meets the same fault again, and the run says it was not saved.
TEST_F(AutoplayGameTest, UnsavedProgressIsSaidOnceAcrossRestarts) {
    test::WriteFile(dir / "data", "a file where the profile's folder belongs");
    AutoplayOptions ap;
    ap.seed = 4;
    ap.levels = 2;
    ap.frameLimitPerLevel = 300;
    std::ostringstream said;
    ap.notices = &said;
    const AutoplayResult result = RunAutoplay(Options(dir, 4), ap, nullptr);
    ASSERT_EQ(result.runs.size(), 2u) << Log(result);
    EXPECT_EQ(result.relaunches, 2);
    EXPECT_TRUE(result.unsaved);
    const std::string text = said.str();
    EXPECT_EQ(text.find("crowdforge: Progress is not being saved ("), 0u) << text;
    EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line: " << text;
}

}  // namespace
}  // namespace cf
