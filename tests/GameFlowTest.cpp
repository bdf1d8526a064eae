// The level spine driven the way a player drives it: through the headless script.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "GameHarness.h"
#include "core/GameCore.h"
#include "core/GameManager.h"
#include "core/GameUI.h"
#include "merge/GridSetting.h"
#include "merge/MergeSetting.h"
#include "persistence/GameData.h"

namespace cf {
namespace {

using Json = nlohmann::ordered_json;

class GameFlowTest : public test::GameHarness {
  protected:
    std::vector<std::string> Haptics(Game& g) {
        std::vector<std::string> out;
        // Joining and collecting ask for light haptics of their own; the flow's are the others.
        // What the flow asks for, whether or not the service lets it be felt.
        for (const auto& j : Traced(g, "haptic_asked"))
            if (j["kind"] != "LightImpact")
                out.push_back(j["kind"]);
        return out;
    }
    bool Shown(Game&, int button) {
        GameUI* ui = GameUI::Instance();
        return ui && ui->Buttons[static_cast<size_t>(button)]->activeSelf();
    }
    std::string CurrentLevelName() {
        GameData* d = GameData::Instance();
        return d && d->CurrentLvl ? d->CurrentLvl->name : "";
    }
};

TEST_F(GameFlowTest, NewProfilePlaysTheSecondTemplateFirstAndWaitsForStart) {
    auto g = Boot();
    Run(*g, "frames 2");
    // Templates count from 0, so index 1 is the second one, although the label below says "Level
    // 1".
    EXPECT_EQ(CurrentLevelName(), Template(1));
    EXPECT_TRUE(Shown(*g, 0));
    for (int b : {1, 2, 3})
        EXPECT_FALSE(Shown(*g, b));
    EXPECT_EQ(GameUI::Instance()->lvlNum->text(), "Level 1");
    EXPECT_EQ(GameUI::Instance()->cointText->text(), "0");
    EXPECT_EQ(g->engine().time.targetFrameRate, 60);
    EXPECT_EQ(g->engine().time.vSyncCount, -1);
}

// The first level a new player meets forgives a crowd that is never steered: a tap ends the
// drag hint's pause without moving the crowd, and the run still reaches the merge arena.
TEST_F(GameFlowTest, FirstLevelIsSurvivedWithoutSteering) {
    auto g = Boot();
    // The 40 frames let the run reach the hint before the tap; the 2000 after it are ample time
    // for the runner part to end without any drag.
    Run(*g, "frames 2\nbutton 0\nframes 40\ntap 540 960\nframes 2000");
    GameManager* gm = GameManager::Instance();
    // The lines below go through this reference, so the test has to stop here if the level has no
    // merge part.
    ASSERT_TRUE(gm->MergeSetting);
    EXPECT_FALSE(GameCore::Instance()->isGameOver);
    EXPECT_TRUE(gm->isMergePart);
    EXPECT_GE(gm->MergeSetting->PlayerGridSetting->CountBotsOnGrid.size(), 5u)
        << "at least the starting crowd's worth of survivors";
    EXPECT_TRUE(Shown(*g, 3)) << "the fight button";
}

TEST_F(GameFlowTest, LosingTwiceThenWinningReportsAndCounts) {
    auto g = Boot();
    // Three rounds without a pause for merging. After a loss, button 1 brings the level back and
    // button 0 starts it; the last call is a win, and nothing is pressed after it.
    Run(*g,
        "frames 2\n"
        "button 0\nframes 5\ncall GameCore GameOver true\nframes 1\nbutton 1\nframes 2\n"
        "button 0\nframes 5\ncall GameCore GameOver true\nframes 1\nbutton 1\nframes 2\n"
        "button 0\nframes 5\ncall GameCore GameOver false\n");
    const std::vector<std::string> expected{"pim_lvl_started (1, 1)", "pim_lvl_faild (1, 1)",
                                            "pim_lvl_started (1, 2)", "pim_lvl_faild (1, 2)",
                                            "pim_lvl_started (1, 3)", "pim_lvl_completed (1, 3)"};
    EXPECT_EQ(Logs(*g, "pim_lvl_"), expected);
    const std::vector<std::string> rounds{"round_start 1 1", "round_fail 1 1",  "round_start 1 2",
                                          "round_fail 1 2",  "round_start 1 3", "round_end 1 3"};
    EXPECT_EQ(Logs(*g, "round_"), rounds);
    const Json p = Profile();
    // Every finished round counts, won or lost: 1 plus two losses plus one win gives 4. Winning
    // does not reset it.
    EXPECT_EQ(p["attempt"], 4);
    EXPECT_EQ(p["level"], 2);
    EXPECT_EQ(p["levelNumPrefab"], 2);
    // The script ends with the winning call, so the next template, index 1 + 1 = 2, must be in
    // place without a button or a further frame.
    EXPECT_EQ(CurrentLevelName(), Template(2));
    EXPECT_EQ(GameUI::Instance()->lvlNum->text(), "Level 2");
    EXPECT_TRUE(Shown(*g, 0));
    EXPECT_FALSE(Shown(*g, 1));
    // Each loss gives start, Failure, restart. The MediumImpact after Success has no button press
    // behind it: it comes out of the winning call itself.
    const std::vector<std::string> haptics{"MediumImpact", "Failure", "MediumImpact",
                                           "MediumImpact", "Failure", "MediumImpact",
                                           "MediumImpact", "Success", "MediumImpact"};
    EXPECT_EQ(Haptics(*g), haptics);
}

// A tap on start that lands before the new level's first activations (Restart and Start
// share one spot; two taps in one slow frame) is refused: the level is never started and lost
// in one frame, and start works from the next frame on.
TEST_F(GameFlowTest, StartTakesTapsOnlyOnceTheNewLevelHasRun) {
    struct Case {
        const char* name;
        std::string toTheSpawn;  // ends where the new level was spawned, no frame since
        std::string started;     // the start report once the start is pressed a frame later
    };
    const Case cases[] = {
        {"restart and start tapped in one frame",
         "button 0\nframes 5\ncall GameCore GameOver true\nframes 2\n"
         "press 540 360\nrelease 540 360\n",
         "pim_lvl_started (1, 2)"},
        {"start tapped in the frame a won level spawns the next",
         "button 0\nframes 5\ncall GameCore GameOver false\n", "pim_lvl_started (2, 2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir.str());
        auto g = Boot();
        Run(*g, "frames 2\n" + c.toTheSpawn + "press 540 360\nrelease 540 360\nframes 30");
        const auto reports = Traced(*g, "level_report");
        ASSERT_FALSE(reports.empty());
        EXPECT_NE(reports.back()["text"], c.started) << "the early tap started the level";
        for (size_t i = 1; i < reports.size(); ++i)
            EXPECT_FALSE(reports[i]["frame"] == reports[i - 1]["frame"] &&
                         std::string(reports[i]["text"]).starts_with("pim_lvl_faild"))
                << "started and failed in frame " << reports[i]["frame"];
        EXPECT_TRUE(Shown(*g, 0));
        Run(*g, "button 0\nframes 30");
        EXPECT_EQ(Traced(*g, "level_report").back()["text"], c.started);
        EXPECT_FALSE(GameCore::Instance()->isGameOver);
    }
}

// The drag hint holds the game still until the first drag. A level lost or rebuilt under it
// takes the hint away, and with it the hold.
TEST_F(GameFlowTest, TheRunnerHintGoesWithALossAndARebuild) {
    for (const char* end : {"call GameCore GameOver true", "call GameCore SpawnLocation"}) {
        SCOPED_TRACE(end);
        std::filesystem::remove_all(dir.str());
        auto g = Boot();
        Run(*g, "frames 2\nbutton 0\nframes 60");
        GameUI* ui = GameUI::Instance();
        ASSERT_TRUE(ui->Tutorials[0]->activeSelf()) << "level 1 shows the hint";
        ASSERT_EQ(g->engine().time.scale, 0.0f);
        Run(*g, std::string(end) + "\nframes 2");
        EXPECT_FALSE(ui->Tutorials[0]->activeSelf());
        EXPECT_EQ(g->engine().time.scale, 1.0f);
    }
}

// Each starting fighter asks for its light haptic as it joins at a level load; none is felt.
TEST_F(GameFlowTest, ALevelLoadIsNotFelt) {
    auto g = Boot();
    Run(*g, "frames 2\nbutton 0\nframes 5\ncall GameCore GameOver false\nframes 10");
    int heldLights = 0;
    for (const auto& a : Traced(*g, "haptic_asked"))
        heldLights += a["kind"] == "LightImpact" && a["held"] == true;
    EXPECT_GE(heldLights, 10) << "both loads' starting fighters asked";
    std::vector<std::string> felt;
    for (const auto& h : Traced(*g, "haptic"))
        felt.push_back(h["kind"]);
    // The start, then the won level's success outranking the next level's medium.
    EXPECT_EQ(felt, (std::vector<std::string>{"MediumImpact", "Success"}));
}

TEST_F(GameFlowTest, SecondGameOverOfALevelIsIgnored) {
    auto g = Boot();
    Run(*g,
        "frames 2\nbutton 0\nframes 2\ncall GameCore GameOver true\ncall GameCore GameOver "
        "false\nframes 2");
    // One start and one fail. The second call asks for a win, so if it got through there would be
    // a third line, attempt 3 and level 2.
    EXPECT_EQ(Logs(*g, "pim_lvl_").size(), 2u);
    EXPECT_EQ(Profile()["attempt"], 2);
    EXPECT_EQ(Profile()["level"], 1);
}

TEST_F(GameFlowTest, TemplateIndexWrapsAfterTheLastTemplate) {
    size_t templates = 0;
    {
        auto counting = Boot();
        templates = GameData::Instance()->levelsPrefab.size();
    }
    // The profile below is the player's first: nothing of the counting run stays.
    for (const auto& entry : std::filesystem::directory_iterator(dir.str()))
        std::filesystem::remove_all(entry.path());
    ASSERT_GT(templates, 1u);
    test::WriteFile(dir / "data/USER_DATA.json",
                    R"({"level":)" + std::to_string(templates) + R"(,"levelNumPrefab":)" +
                        std::to_string(templates - 1) + R"(,"attempt":5})");
    auto g = Boot();
    Run(*g, "frames 2\nbutton 0\nframes 2\ncall GameCore GameOver false\nframes 2");
    // One past the last template: the next spawn plays index 0.
    EXPECT_EQ(Profile()["levelNumPrefab"], 0);
    EXPECT_EQ(Profile()["level"], templates + 1);
    EXPECT_EQ(CurrentLevelName(), Template(0));
}

// A negative stored index (a damaged or edited profile) would spawn nothing at every start; it
// is brought into range like one past the end, said once and saved.
TEST_F(GameFlowTest, NegativeTemplateIndexIsRepairedOnceAndThePlayGoesOn) {
    test::WriteFile(dir / "data/USER_DATA.json", R"({"level":4,"levelNumPrefab":-5,"attempt":2})");
    auto g = Boot();
    Run(*g, "frames 2");
    // An index below the range becomes 0 and does not wrap from the end: -5 mod 9 would have given
    // 4.
    EXPECT_EQ(Profile()["levelNumPrefab"], 0);
    EXPECT_EQ(CurrentLevelName(), Template(0));
    EXPECT_EQ(Logs(*g, "Level template index -5 is below 0").size(), 1u);
    Run(*g, "button 0\nframes 2");
    EXPECT_TRUE(GameManager::Instance()->isRunnerPart) << "the start button works";
    // The first game has to be gone before the second boots on the same folder, so that the second
    // sees only what was saved.
    g.reset();
    auto again = Boot();
    Run(*again, "frames 2");
    // The new game has a trace of its own, so the message from the first start cannot show up
    // here.
    EXPECT_TRUE(Logs(*again, "Level template index").empty()) << "the repair was saved";
    EXPECT_EQ(CurrentLevelName(), Template(0));
}

// Counters read from the profile may already stand at the limit of int: one more holds there
// instead of wrapping round to the other end.
TEST_F(GameFlowTest, CountersAtTheLimitHoldThere) {
    // One counter per row: the profile to start from, the steps that would raise the counter, and
    // the profile key to read back.
    struct Case {
        const char* name;
        const char* profile;
        const char* script;
        const char* field;
        // Wider than int, so that a stored 2147483648 would show as one too many instead of being
        // squeezed back into range.
        long long expected;
    };
    const Case cases[] = {
        {"MoneyPlusACoin", R"({"money":2147483647})", "call CheatPanel AddCoins", "money",
         2147483647},
        {"AttemptOnALoss", R"({"attempt":2147483647})",
         "button 0\nframes 2\ncall GameCore GameOver true", "attempt", 2147483647},
        {"AttemptOnAWin", R"({"attempt":2147483647})",
         "button 0\nframes 2\ncall GameCore GameOver false", "attempt", 2147483647},
        {"LevelOnAWin", R"({"level":2147483647})",
         "button 0\nframes 2\ncall GameCore GameOver false", "level", 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the folder but keeps it, since dir lives on through all the cases. The game of
        // the last pass has already been destroyed by then.
        for (const auto& e : std::filesystem::directory_iterator(dir.str()))
            std::filesystem::remove_all(e.path());
        test::WriteFile(dir / "data/USER_DATA.json", c.profile);
        auto g = Boot();
        Run(*g, std::string("frames 2\n") + c.script + "\nframes 1");
        EXPECT_EQ(Profile()[c.field].get<long long>(), c.expected);
    }
}

TEST_F(GameFlowTest, OldLevelIsGoneAtTheEndOfTheSpawnFrame) {
    auto g = Boot();
    Run(*g, "frames 2");
    // A Ref turns false once its object is destroyed, which is what lets the test ask about the
    // old level afterwards; a plain pointer could not be asked.
    Ref<GameObject> first = GameData::Instance()->CurrentLvl;
    // No frame runs in this script, so the loss, the restart and the spawn all fall between two
    // frames.
    Run(*g, "button 0\ncall GameCore GameOver true\nbutton 1");
    EXPECT_TRUE(first);  // destruction waits for the end of the frame
    Run(*g, "frames 1");
    EXPECT_FALSE(first);
    // A loss does not move on: the new level is another copy of the same template.
    EXPECT_EQ(CurrentLevelName(), Template(1));
}

TEST_F(GameFlowTest, VibrationOffSilencesHapticsButNotReports) {
    test::WriteFile(dir / "data/USER_DATA.json", R"({"vibration":false})");
    auto g = Boot();
    Run(*g, "frames 2\nbutton 0\nframes 2");
    EXPECT_TRUE(Haptics(*g).empty());
    // The start is still reported, which also shows that the button press went through and the
    // silence above is not just a round that never began.
    EXPECT_EQ(Logs(*g, "pim_lvl_started").size(), 1u);
}

TEST_F(GameFlowTest, HiddenButtonCannotBePressed) {
    auto g = Boot();
    // Button 1 is hidden until a level is lost, so the press must do nothing except leave a
    // refusal in the trace.
    Run(*g, "frames 2\nbutton 1\nframes 1");
    EXPECT_TRUE(Logs(*g, "pim_lvl_").empty());
    bool refused = false;
    for (const auto& l : g->engine().trace.lines())
        refused |= l.find("button_refused") != std::string::npos;
    EXPECT_TRUE(refused);
}

TEST_F(GameFlowTest, PublisherEventsAreWrittenAsJsonLines) {
    auto g = Boot();
    Run(*g, "frames 2\nbutton 0\nframes 1");
    std::istringstream analytics(test::ReadFile(dir / "events/analytics.jsonl"));
    std::vector<Json> calls;
    // One complete JSON value per line; parse throws on a broken line, which fails the test.
    for (std::string line; std::getline(analytics, line);)
        calls.push_back(Json::parse(line));
    ASSERT_FALSE(calls.empty());
    // The last call is the one checked, as start-up may have written others before it.
    EXPECT_EQ(calls.back()["status"], "Start");
    EXPECT_EQ(calls.back()["progression"], "00001");
    const std::string social = test::ReadFile(dir / "events/social.jsonl");
    EXPECT_NE(social.find(R"("name":"round_start")"), std::string::npos);
    // Matched as raw text, so it also fixes the order of the two fields, attempt before level.
    EXPECT_NE(social.find(R"("attempt":1,"level":1)"), std::string::npos);
}

TEST_F(GameFlowTest, SeededRunsRepeatExactly) {
    // Ends with a scene dump, so the comparison covers the state of the objects and not only the
    // events on the way.
    const std::string script =
        "frames 2\nbutton 0\nframes 30\ncall GameCore GameOver true\nframes 2\ndump scene";
    std::string first, second;
    {
        auto g = Boot();
        first = Run(*g, script);
    }
    // The first run saved a profile with the loss counted. Left in place, the second would start
    // at attempt 2 and differ for that reason alone.
    std::filesystem::remove_all(dir.str());
    std::filesystem::create_directories(dir.str());
    {
        auto g = Boot();
        second = Run(*g, script);
    }
    EXPECT_EQ(first, second);
    // Two empty outputs would be equal as well; this makes sure that a scene was really dumped.
    EXPECT_NE(first.find("\"GameCore\""), std::string::npos);
}

struct BadScript {
    const char* text;
    // Only a part of the error: it is searched for inside the text, not compared as a whole.
    const char* message;
};

// An enemy list longer than its grid can hold is only warned about: the game runs it by its
// rules, says "Number of bots filled", spawns no enemy, and the battle is won at once.
TEST_F(GameFlowTest, AnEnemyGridThatCannotBeFilledIsPlayedByTheRules) {
    // Works on a copy in the temporary folder, so the edited level never reaches the assets the
    // other tests load.
    const std::string assets = dir / "assets";
    std::filesystem::copy(CROWDFORGE_TEST_ASSETS, assets, std::filesystem::copy_options::recursive);
    std::string level = test::ReadFile(assets + "/levels/level_01.json");
    const size_t list = level.find("\"EnemyBotsPrefabsSpawn\": [");
    ASSERT_NE(list, std::string::npos);
    // The first bracket after the key closes the list, which holds as long as its entries are
    // plain strings without a ']' in them.
    const size_t end = level.find(']', list);
    std::string many;
    // Fifteen entries, with a comma before each but the first, so the list stays valid JSON.
    for (int i = 0; i < 15; ++i)
        many += std::string(i ? ", " : "") + "\"templates/bots/enemy_fighter_0.json\"";
    level.replace(list, end + 1 - list, "\"EnemyBotsPrefabsSpawn\": [" + many + "]");
    test::WriteFile(assets + "/levels/level_01.json", level);

    auto g = Boot(assets);
    Run(*g, "frames 2");
    // The edited file matters only if its level is the one being played, so the test stops here if
    // another was spawned.
    ASSERT_EQ(CurrentLevelName(), Template(1));
    EXPECT_EQ(Logs(*g, "Number of bots filled").size(), 1u);
    EXPECT_TRUE(GameManager::Instance()->MergeSetting->EnemyGridSetting->CountBotsOnGrid.empty());
}

// The refusal keeps its own type; the behaviour asked for has a field of its own.
TEST_F(GameFlowTest, RefusedCallSaysWhichBehaviourAndMethod) {
    auto g = Boot();
    Run(*g, "frames 1\ncall NoSuchThing Start\ncall GameCore NoSuchMethod");
    const auto refused = Traced(*g, "call_refused");
    // Both calls are refused one by one: the unknown behaviour does not keep the script from
    // reaching the next line.
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_EQ(refused[0]["behaviour"], "NoSuchThing");
    EXPECT_EQ(refused[0]["method"], "Start");
    EXPECT_EQ(refused[1]["behaviour"], "GameCore");
    EXPECT_EQ(refused[1]["method"], "NoSuchMethod");
}

TEST(HeadlessScriptTest, BadLinesAreReportedBeforeAnythingRuns) {
    const BadScript cases[] = {
        {"frames", "line 1: expected: frames N"},
        {"frames x", "line 1: frames takes"},
        {"\n\nfly 3", "line 3: unknown command \"fly\""},
        {"press 1", "line 1: expected: press X Y"},
        {"press a b", "line 1: expected finite numbers"},
        // Not a position: it would carry into everything the drag moves.
        {"frames 1\npress nan inf", "line 2: expected finite numbers"},
        {"move 3 -inf", "line 1: expected finite numbers"},
        {"tap NAN 4", "line 1: expected finite numbers"},
        {"joystick 0 infinity", "line 1: expected finite numbers"},
        {"focus maybe", "line 1: expected: focus on|off"},
        {"dump file ../../etc/passwd", "inside the data folder"},
        {"dump things", "line 1: expected: dump"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        HeadlessScript s;
        std::vector<std::string> errors;
        EXPECT_FALSE(s.Parse(c.text, errors));
        // One bad line gives exactly one message. It also has to be there before errors[0] is
        // read.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(c.message), std::string::npos) << errors[0];
    }
}

// A level is read and checked when it is first played. One whose data is bad is not played:
// its problems go to the log with the file and place, the level on the screen stays, and the
// game goes on (a level it cannot read at the start leaves nothing spawned, as a missing one).
TEST_F(GameFlowTest, ALevelWithBadDataIsNotPlayedAndTheGameGoesOn) {
    struct Fault {
        const char* what;
        std::string from, to;  // the first `from` in level_02.json becomes `to`
        const char* problem;   // in the log
    };
    const std::string speed = R"("moveSpeed": 7.5)";
    for (const Fault& f :
         {Fault{"syntax", speed, R"("moveSpeed": 7.5,,)", "levels/level_02.json"},
          Fault{"value", speed, R"("moveSpeed": "fast")", "/children/0/components/0/moveSpeed"},
          Fault{"rule", speed, R"("moveSpeed": 1000)", "/children/0/components/0/moveSpeed"}}) {
        SCOPED_TRACE(f.what);
        test::TempDir assets;
        std::filesystem::copy(CROWDFORGE_TEST_ASSETS, assets.str(),
                              std::filesystem::copy_options::recursive);
        const std::string level = assets.str() + "/levels/level_02.json";
        std::string text = test::ReadFile(level);
        ASSERT_NE(text.find(f.from), std::string::npos);
        text.replace(text.find(f.from), f.from.size(), f.to);
        test::WriteFile(level, text);
        for (const auto& entry : std::filesystem::directory_iterator(dir.str()))
            std::filesystem::remove_all(entry.path());

        auto g = Boot(assets.str());  // the start reads only the level it plays: template 1
        Run(*g, "frames 2\nbutton 0\nframes 2");
        const std::string played = CurrentLevelName();
        ASSERT_EQ(played, Template(1));
        Run(*g, "call GameCore GameOver false\nframes 2");
        const auto said = Logs(*g, "Level template 2 (levels/level_02.json) cannot be played:");
        ASSERT_EQ(said.size(), 1u);
        EXPECT_NE(said[0].find(f.problem), std::string::npos) << said[0];
        EXPECT_EQ(CurrentLevelName(), played) << "the level on the screen stays";
        EXPECT_EQ(Profile()["levelNumPrefab"], 2) << "the win is kept";
        g.reset();

        // Started again on the broken level: nothing to play, said again, nothing lost.
        auto again = Boot(assets.str());
        Run(*again, "frames 3");
        EXPECT_EQ(CurrentLevelName(), "");
        EXPECT_EQ(Logs(*again, "Level template 2 (levels/level_02.json) cannot be played:").size(),
                  1u);
        EXPECT_EQ(Profile()["levelNumPrefab"], 2);
        EXPECT_EQ(Profile()["level"], 2);
    }
}

}  // namespace
}  // namespace cf
