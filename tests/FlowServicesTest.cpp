// Pointer steering, the debug panel, the publisher layer and the feedback switches, on the game.
#include <gtest/gtest.h>

#include "GameHarness.h"
#include "core/GameInput.h"
#include "core/GameManager.h"
#include "core/GameUI.h"
#include "persistence/GameData.h"
#include "persistence/PimGen.h"
#include "platform/Camera.h"
#include "platform/headless/RecordingServices.h"
#include "presentation/AudioManager.h"

namespace cf {
namespace {

// Drives a whole game through text scripts and then checks what it left behind: live objects, the
// trace, the stored profile and the preferences file. Boot starts the game on the data folder, so
// a test that needs a certain profile writes it there first. Run then carries input, calls and
// frames into that game.
class FlowServicesTest : public test::GameHarness {
  protected:
    // Gives an empty name while no level is spawned, so a comparison with a template name fails
    // instead of reading a null pointer.
    std::string LevelName() {
        GameData* d = GameData::Instance();
        return d && d->CurrentLvl ? d->CurrentLvl->name : "";
    }
};

TEST_F(FlowServicesTest, SteeringTrailsThePointerAtRateTen) {
    auto g = Boot();
    Run(*g, "frames 2\nbutton 0\nframes 2\npress 500 900\nframes 1");
    GameInput* input = GameInput::Instance();
    ASSERT_TRUE(GameManager::Instance()->isRunnerPart);
    // The press frame steers by 0: the trailing point was just set to the pointer.
    EXPECT_FLOAT_EQ(input->startTouchPosition.x, 500);
    // The gap between pointer and trailing point shrinks to 5/6 per frame, which is rate 10 at
    // 1/60 s a frame: 1 - 10/60. From 120 it goes to 100, 83.33 and 69.44.
    const float D = 120;
    Run(*g, "move 620 900");
    std::vector<float> offsets;
    // The gap is read before the frame is run, so the first entry is the full distance straight
    // after the move.
    for (int i = 0; i < 4; ++i) {
        offsets.push_back(620 - input->startTouchPosition.x);
        Run(*g, "frames 1");
    }
    EXPECT_FLOAT_EQ(offsets[0], D);
    EXPECT_NEAR(offsets[1], D * 5 / 6, 1e-3);
    EXPECT_NEAR(offsets[2], D * 25 / 36, 1e-3);
    EXPECT_NEAR(offsets[3], D * 125 / 216, 1e-3);
}

TEST_F(FlowServicesTest, ActivatingTwiceLeavesOneTouchRoutine) {
    auto g = Boot();
    Run(*g, "frames 2");
    GameInput* input = GameInput::Instance();
    input->ActivateController();
    // A copy of the handle, because the second activation puts a new routine in the field and the
    // old one could no longer be asked whether it stopped.
    const RoutineHandle first = input->touchHandleCoroutine;
    input->ActivateController();
    EXPECT_FALSE(first.IsRunning());
    EXPECT_TRUE(input->touchHandleCoroutine.IsRunning());
    input->DeactivateController();
    EXPECT_FALSE(input->touchHandleCoroutine.IsRunning());
    EXPECT_FALSE(input->touchHandleCoroutine.IsEmpty());  // the handle stays
}

TEST_F(FlowServicesTest, LevelTwelveOnTheThirdRunReportsInOrder) {
    test::WriteFile(dir / "data/USER_DATA.json", R"({"level":12,"attempt":3})");
    auto g = Boot();
    Run(*g, "frames 2\nbutton 0\nframes 1");
    std::vector<std::string> seen;
    // The three channels are gathered into one list in trace order, so the comparison covers the
    // order between them as well. Log lines are taken unfiltered: one more log message during
    // start-up or the level start fails this test.
    for (const auto& l : g->engine().trace.lines()) {
        auto j = Json::parse(l);
        if (j["type"] == "analytics" && j["call"] == "ProgressionEvent")
            seen.push_back("analytics " + j["status"].get<std::string>() + " " +
                           j["progression"].get<std::string>());
        else if (j["type"] == "social" && j["call"] == "LogAppEvent")
            seen.push_back("social " + j["name"].get<std::string>() + " " + j["parameters"].dump());
        else if (j["type"] == "log")
            seen.push_back("log " + j["text"].get<std::string>());
    }
    // The analytics progression is the level padded with zeros to five digits: 12 becomes 00012.
    const std::vector<std::string> expected{"analytics Start 00012",
                                            R"(social round_start {"attempt":3,"level":12})",
                                            "log round_start 12 3", "log pim_lvl_started (12, 3)"};
    EXPECT_EQ(seen, expected);
}

TEST_F(FlowServicesTest, HidingTheGamePausesTimeAndShowingResumes) {
    auto g = Boot();
    Run(*g, "frames 1");
    auto* social = dynamic_cast<EmbeddedSocial*>(g->engine().services.social.get());
    ASSERT_NE(social, nullptr);
    social->SetGameShown(false);
    // No frame is run between the switch and the check, so the time scale has to change within the
    // call itself.
    EXPECT_EQ(g->engine().time.scale, 0);
    social->SetGameShown(true);
    EXPECT_EQ(g->engine().time.scale, 1);
}

TEST_F(FlowServicesTest, ResumeActivatesTheSocialServiceAgain) {
    auto g = Boot();
    Run(*g, "frames 1\npause\nresume\nframes 1");
    int activations = 0;
    for (const auto& j : Traced(*g, "social"))
        activations += j["call"] == "ActivateApp";
    EXPECT_EQ(activations, 2);  // once from the start-up callback, once on resume
}

TEST_F(FlowServicesTest, MissingPreferencesReadEmpty) {
    auto g = Boot();
    EXPECT_EQ(PimGen::GetPrefStringData("nothing"), "");
    EXPECT_EQ(PimGen::GetPrefIntData("nothing"), 0);
    PimGen::SavePrefData("runs", 4);
    EXPECT_EQ(PimGen::GetPrefIntData("runs"), 4);
    // The file is read straight after the call, with no frame or shutdown between: saving a
    // preference writes it to disk at once.
    EXPECT_NE(test::ReadFile(dir / "prefs.json").find(R"("runs":4)"), std::string::npos);
}

// The stored level keeps the number as typed, sign included, while the template index is wrapped
// into range. The two differ for 0, for negatives and past the last template.
struct Jump {
    const char* typed;
    int level;    // stored level afterwards
    int spawned;  // index of the level template playing afterwards
};

TEST_F(FlowServicesTest, DebugPanelJumpsToTheTemplateTheNumberMapsTo) {
    auto g = Boot();
    Run(*g, "frames 2");
    // Level n plays template (n - 1) mod N, 0 the last; negative numbers follow the same rule
    // with the remainder brought into range.
    const int n = static_cast<int>(GameData::Instance()->levelsPrefab.size());
    // Typing 5 must reach index 4 without wrapping, so at least five templates are needed.
    ASSERT_GT(n, 4);
    // With 8 templates, 10 plays 9 mod 8 = 1, 0 plays 7 and -1 plays -2 mod 8 = 6. Blanks around
    // the number and a leading plus are accepted.
    const Jump jumps[] = {
        {"10", 10, 9 % n}, {" 5 ", 5, 4},     {"3", 3, 2},  {"0", 0, n - 1},
        {"-1", -1, n - 2}, {"-2", -2, n - 3}, {"+4", 4, 3},
    };
    // One game runs through all the rows, so each jump starts from the level the previous one
    // left.
    for (const Jump& j : jumps) {
        SCOPED_TRACE(j.typed);
        Run(*g, std::string("debug ") + j.typed + "\ncall CheatPanel ChangeLvl\nframes 2");
        EXPECT_EQ(Profile()["level"], j.level);
        EXPECT_EQ(LevelName(), Template(j.spawned));
        EXPECT_EQ(GameUI::Instance()->lvlNum->text(), "Level " + std::to_string(j.level));
    }
}

TEST_F(FlowServicesTest, DebugPanelIgnoresTextThatIsNotANumber) {
    auto g = Boot();
    // The level is lost first so that the restart button is showing. A jump hides that button,
    // which makes it a witness that no jump took place.
    Run(*g, "frames 2\nbutton 0\nframes 2\ncall GameCore GameOver true\nframes 1");
    const Json before = Profile();
    const std::string level = LevelName();
    // One sign at most: "+-7" is no number.
    for (const char* text : {"abc", "12x", "-", "99999999999", "1 2", "+-7", "-+7", "++7"}) {
        SCOPED_TRACE(text);
        Run(*g, std::string("debug ") + text + "\ncall CheatPanel ChangeLvl\nframes 1");
        EXPECT_EQ(Profile(), before);
        EXPECT_EQ(LevelName(), level);
        EXPECT_TRUE(GameUI::Instance()->Buttons[1]->activeSelf());  // restart still offered
    }
}

TEST_F(FlowServicesTest, JumpRestoresTheTimeScaleAndResetsTheButtons) {
    auto g = Boot();
    Run(*g, "frames 2\nbutton 0\nframes 2\ncall GameCore GameOver true\nframes 1");
    // Stands for a game held still at the moment of the jump; without it the scale would be 1
    // already and the check below would prove nothing.
    g->engine().time.scale = 0;
    Run(*g, "debug 2\ncall CheatPanel ChangeLvl\nframes 1");
    EXPECT_EQ(g->engine().time.scale, 1);
    GameUI* ui = GameUI::Instance();
    EXPECT_TRUE(ui->Buttons[0]->activeSelf());
    for (int b : {1, 2, 3})
        EXPECT_FALSE(ui->Buttons[static_cast<size_t>(b)]->activeSelf());
    // The fresh level waits for its start button, so steering from the lost one must not go on.
    EXPECT_FALSE(GameInput::Instance()->touchHandleCoroutine.IsRunning());
}

TEST_F(FlowServicesTest, MoneyButtonAddsAHundredEachPress) {
    auto g = Boot();
    Run(*g,
        "frames 2\ncall CheatPanel AddCoins\ncall CheatPanel AddCoins\ncall CheatPanel "
        "AddCoins\nframes 1");
    // A new profile starts with no money, so three presses give 3 x 100, both in the saved profile
    // and on the label.
    EXPECT_EQ(Profile()["money"], 300);
    EXPECT_EQ(GameUI::Instance()->cointText->text(), "300");
}

struct Switches {
    bool sound, vibration;
};

TEST_F(FlowServicesTest, SoundAndVibrationSwitchesGateTheirFeedbackOnly) {
    for (const Switches s : {Switches{true, true}, Switches{false, true}, Switches{true, false},
                             Switches{false, false}}) {
        SCOPED_TRACE(testing::Message() << "sound " << s.sound << " vibration " << s.vibration);
        // Clears the profile and event files of the previous combination, so each round boots from
        // its own two switches alone.
        std::filesystem::remove_all(dir.str());
        test::WriteFile(dir / "data/USER_DATA.json",
                        std::string(R"({"sound":)") + (s.sound ? "true" : "false") +
                            R"(,"vibration":)" + (s.vibration ? "true" : "false") + "}");
        auto g = Boot();
        Run(*g,
            "frames 2\nbutton 0\nframes 1\ncall AudioManager Tap\ncall AudioManager "
            "Fireworks\nframes 1");
        // The start button's own tap, bound in the scene, and the two calls.
        EXPECT_EQ(Traced(*g, "sound").size(), s.sound ? 3u : 0u);
        // The start button's medium haptic at least; bots joining add light ones.
        const auto haptics = Traced(*g, "haptic");
        if (s.vibration) {
            // Stops the test here when nothing was recorded, since back() on an empty list is
            // undefined.
            ASSERT_FALSE(haptics.empty());
            EXPECT_EQ(haptics.back()["kind"], "MediumImpact");
        } else {
            EXPECT_TRUE(haptics.empty());
        }
    }
}

TEST_F(FlowServicesTest, SoundsPlayAtTheListenerWithTheirVolume) {
    auto g = Boot();
    // Start is not pressed, so its tap sound does not join the three asked for here, and the list
    // follows the order of the calls.
    Run(*g,
        "frames 1\ncall AudioManager Tap\ncall AudioManager LevelPassed\ncall AudioManager "
        "GameOver");
    const auto sounds = Traced(*g, "sound");
    ASSERT_EQ(sounds.size(), 3u);
    EXPECT_EQ(sounds[0]["clip"], "tap.wav");
    EXPECT_FLOAT_EQ(sounds[0]["volume"].get<float>(), 2.0f);
    EXPECT_FLOAT_EQ(sounds[1]["volume"].get<float>(), 1.2f);
    EXPECT_EQ(sounds[2]["clip"], "game_over.wav");
    // The listener rides on the camera, wherever the level has put it.
    const Vec3 ear = Camera::main()->transform().position();
    // No frame has run since the calls, so the camera still stands where the sounds were played
    // and the coordinates can be compared exactly.
    EXPECT_EQ(sounds[0]["position"], Json::array({ear.x, ear.y, ear.z}));
}

}  // namespace
}  // namespace cf
