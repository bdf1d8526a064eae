/*
 * Drives the settings menu by script in a booted game and checks that its switches reach the
 * labels, the profile and the haptic trace. The steps build on each other: both switches start on,
 * so one toggle turns each off.
 */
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
    // The count was taken with vibration already off, so an equal total means the restart added no
    // haptic.
    Run(*g, "call GameCore RetartLevel\nframes 1");
    EXPECT_EQ(Traced(*g, "haptic").size(), felt);
    // No restart here: the one extra haptic comes from switching vibration back on.
    Run(*g, "call SettingsMenu ToggleVibration\nframes 1");
    EXPECT_EQ(Traced(*g, "haptic").size(), felt + 1);
    EXPECT_EQ(Profile()["vibration"], true);

    // The choice outlives the session.
    g.reset();
    // The first game is gone by now, so the label has to come from saved state.
    auto again = Boot();
    Run(*again, "frames 1");
    EXPECT_EQ(again->engine().scene.FindFirst<SettingsMenu>()->soundLabel->text(), "Sound: off");
}

}  // namespace
}  // namespace cf::test
