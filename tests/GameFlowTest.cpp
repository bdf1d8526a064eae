// The level spine driven the way a player drives it: through the headless script.
#include <gtest/gtest.h>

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
        // Joining and collecting play light haptics of their own; the flow's are the others.
        for (const auto& j : Traced(g, "haptic"))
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
    Run(*g, "frames 2\nbutton 0\nframes 40\ntap 540 960\nframes 2000");
    GameManager* gm = GameManager::Instance();
    ASSERT_TRUE(gm->MergeSetting);
    EXPECT_FALSE(GameCore::Instance()->isGameOver);
    EXPECT_TRUE(gm->isMergePart);
    EXPECT_GE(gm->MergeSetting->PlayerGridSetting->CountBotsOnGrid.size(), 5u)
        << "at least the starting crowd's worth of survivors";
    EXPECT_TRUE(Shown(*g, 3)) << "the fight button";
}

TEST_F(GameFlowTest, LosingTwiceThenWinningReportsAndCounts) {
    auto g = Boot();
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
    EXPECT_EQ(p["attempt"], 4);
    EXPECT_EQ(p["level"], 2);
    EXPECT_EQ(p["levelNumPrefab"], 2);
    EXPECT_EQ(CurrentLevelName(), Template(2));
    EXPECT_EQ(GameUI::Instance()->lvlNum->text(), "Level 2");
    EXPECT_TRUE(Shown(*g, 0));
    EXPECT_FALSE(Shown(*g, 1));
    const std::vector<std::string> haptics{"MediumImpact", "Failure", "MediumImpact",
                                           "MediumImpact", "Failure", "MediumImpact",
                                           "MediumImpact", "Success", "MediumImpact"};
    EXPECT_EQ(Haptics(*g), haptics);
}

TEST_F(GameFlowTest, SecondGameOverOfALevelIsIgnored) {
    auto g = Boot();
    Run(*g,
        "frames 2\nbutton 0\nframes 2\ncall GameCore GameOver true\ncall GameCore GameOver "
        "false\nframes 2");
    EXPECT_EQ(Logs(*g, "pim_lvl_").size(), 2u);
    EXPECT_EQ(Profile()["attempt"], 2);
    EXPECT_EQ(Profile()["level"], 1);
}

TEST_F(GameFlowTest, TemplateIndexWrapsAfterTheLastTemplate) {
    test::WriteFile(dir / "data/USER_DATA.json", R"({"level":9,"levelNumPrefab":8,"attempt":5})");
    auto g = Boot();
    Run(*g, "frames 2\nbutton 0\nframes 2\ncall GameCore GameOver false\nframes 2");
    // 8 + 1 = 9 is past the nine templates: the next spawn plays index 0.
    EXPECT_EQ(Profile()["levelNumPrefab"], 0);
    EXPECT_EQ(Profile()["level"], 10);
    EXPECT_EQ(CurrentLevelName(), Template(0));
}

TEST_F(GameFlowTest, OldLevelIsGoneAtTheEndOfTheSpawnFrame) {
    auto g = Boot();
    Run(*g, "frames 2");
    Ref<GameObject> first = GameData::Instance()->CurrentLvl;
    Run(*g, "button 0\ncall GameCore GameOver true\nbutton 1");
    EXPECT_TRUE(first);  // destruction waits for the end of the frame
    Run(*g, "frames 1");
    EXPECT_FALSE(first);
    EXPECT_EQ(CurrentLevelName(), Template(1));
}

TEST_F(GameFlowTest, VibrationOffSilencesHapticsButNotReports) {
    test::WriteFile(dir / "data/USER_DATA.json", R"({"vibration":false})");
    auto g = Boot();
    Run(*g, "frames 2\nbutton 0\nframes 2");
    EXPECT_TRUE(Haptics(*g).empty());
    EXPECT_EQ(Logs(*g, "pim_lvl_started").size(), 1u);
}

TEST_F(GameFlowTest, HiddenButtonCannotBePressed) {
    auto g = Boot();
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
    for (std::string line; std::getline(analytics, line);)
        calls.push_back(Json::parse(line));
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back()["status"], "Start");
    EXPECT_EQ(calls.back()["progression"], "00001");
    const std::string social = test::ReadFile(dir / "events/social.jsonl");
    EXPECT_NE(social.find(R"("name":"round_start")"), std::string::npos);
    EXPECT_NE(social.find(R"("attempt":1,"level":1)"), std::string::npos);
}

TEST_F(GameFlowTest, SeededRunsRepeatExactly) {
    const std::string script =
        "frames 2\nbutton 0\nframes 30\ncall GameCore GameOver true\nframes 2\ndump scene";
    std::string first, second;
    {
        auto g = Boot();
        first = Run(*g, script);
    }
    std::filesystem::remove_all(dir.str());
    std::filesystem::create_directories(dir.str());
    {
        auto g = Boot();
        second = Run(*g, script);
    }
    EXPECT_EQ(first, second);
    EXPECT_NE(first.find("\"GameCore\""), std::string::npos);
}

struct BadScript {
    const char* text;
    const char* message;
};

TEST(HeadlessScriptTest, BadLinesAreReportedBeforeAnythingRuns) {
    const BadScript cases[] = {
        {"frames", "line 1: expected: frames N"},
        {"frames x", "line 1: frames takes"},
        {"\n\nfly 3", "line 3: unknown command \"fly\""},
        {"press 1", "line 1: expected: press X Y"},
        {"press a b", "line 1: expected numbers"},
        {"focus maybe", "line 1: expected: focus on|off"},
        {"dump file ../../etc/passwd", "inside the data folder"},
        {"dump things", "line 1: expected: dump"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        HeadlessScript s;
        std::vector<std::string> errors;
        EXPECT_FALSE(s.Parse(c.text, errors));
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(c.message), std::string::npos) << errors[0];
    }
}

}  // namespace
}  // namespace cf
