#include <gtest/gtest.h>

#include "GameHarness.h"
#include "core/SettingsMenu.h"
#include "persistence/GameData.h"

namespace cf::test {
namespace {

class SettingsMenuTest : public GameHarness {};

TEST_F(SettingsMenuTest, SwitchesAreSavedInTheProfileAndLabelled) {
    auto g = Boot();
    Run(*g, "frames 1");
    SettingsMenu* menu = g->engine().scene.FindFirst<SettingsMenu>();
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->panel->activeSelf()) << "closed at start";
    Run(*g, "call SettingsMenu TogglePanel\nframes 1");
    EXPECT_TRUE(menu->panel->activeSelf());
    EXPECT_EQ(menu->soundLabel->text(), "Sound: on");

    Run(*g, "call SettingsMenu ToggleSound\ncall SettingsMenu ToggleVibration\nframes 1");
    EXPECT_EQ(Profile()["sound"], false);
    EXPECT_EQ(Profile()["vibration"], false);
    EXPECT_EQ(menu->soundLabel->text(), "Sound: off");
    EXPECT_EQ(menu->vibrationLabel->text(), "Vibration: off");
    // Vibration off: the restart button's feedback is not felt; switched on again, it is.
    const size_t felt = Traced(*g, "haptic").size();
    Run(*g, "call GameCore RetartLevel\nframes 1");
    EXPECT_EQ(Traced(*g, "haptic").size(), felt);
    Run(*g, "call SettingsMenu ToggleVibration\nframes 1");
    EXPECT_EQ(Traced(*g, "haptic").size(), felt + 1);
    EXPECT_EQ(Profile()["vibration"], true);

    // The choice outlives the session.
    g.reset();
    auto again = Boot();
    Run(*again, "frames 1");
    EXPECT_EQ(again->engine().scene.FindFirst<SettingsMenu>()->soundLabel->text(), "Sound: off");
}

// The music has its own switch: a preference, not a profile field (the profile keeps its
// format). Off, the runner plays no music while its effects still sound; the music button
// is in the panel beside the other two, and the choice outlives the session.
TEST_F(SettingsMenuTest, MusicSwitchIsAPreferenceThatSilencesOnlyTheMusic) {
    auto g = Boot();
    Run(*g, "frames 1");
    SettingsMenu* menu = g->engine().scene.FindFirst<SettingsMenu>();
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->musicLabel.get(), nullptr);
    EXPECT_EQ(menu->musicLabel->text(), "Music: on");
    Run(*g,
        "call SettingsMenu TogglePanel\nframes 1\nclick Canvas/Settings/Panel/Music\nframes 1");
    EXPECT_EQ(menu->musicLabel->text(), "Music: off");
    const Json prefs = Json::parse(ReadFile(dir / "prefs.json"));
    EXPECT_EQ(prefs["music"], 0);
    EXPECT_FALSE(Profile().contains("music"));

    Run(*g, "button 0\nframes 30");
    EXPECT_TRUE(Traced(*g, "music").empty());
    EXPECT_FALSE(Traced(*g, "sound").empty()) << "the start button's tap";

    g.reset();
    auto again = Boot();
    Run(*again, "frames 1");
    EXPECT_EQ(again->engine().scene.FindFirst<SettingsMenu>()->musicLabel->text(), "Music: off");
    Run(*again, "call SettingsMenu ToggleMusic\nbutton 0\nframes 30");
    const auto music = Traced(*again, "music");
    ASSERT_EQ(music.size(), 1u);
    EXPECT_EQ(music[0]["clip"], "music_run.wav");
}

}  // namespace
}  // namespace cf::test
