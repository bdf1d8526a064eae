#include <gtest/gtest.h>

#include "GameHarness.h"
#include "core/SettingsMenu.h"
#include "persistence/GameData.h"
#include "platform/Button.h"
#include "platform/RectTransform.h"
#include "presentation/GameCamera.h"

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
    Run(*g, "call SettingsMenu TogglePanel\nframes 1\nclick Canvas/Settings/Panel/Music\nframes 1");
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

// Reduce motion is a preference the panel switches and the next session reads back.
TEST_F(SettingsMenuTest, ReduceMotionSwitchIsSavedAndReadBack) {
    auto g = Boot();
    Run(*g, "frames 1");
    SettingsMenu* menu = g->engine().scene.FindFirst<SettingsMenu>();
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->reduceMotionLabel.get(), nullptr);
    EXPECT_EQ(menu->reduceMotionLabel->text(), "Reduce motion: off");
    EXPECT_FALSE(GameCamera::ReduceMotion());
    Run(*g,
        "call SettingsMenu TogglePanel\nframes 1\nclick Canvas/Settings/Panel/ReduceMotion\n"
        "frames 1");
    EXPECT_TRUE(GameCamera::ReduceMotion());
    EXPECT_EQ(menu->reduceMotionLabel->text(), "Reduce motion: on");
    EXPECT_EQ(Json::parse(ReadFile(dir / "prefs.json"))["reduce_motion"], 1);
    EXPECT_FALSE(Profile().contains("reduce_motion")) << "the profile keeps its format";

    g.reset();
    auto again = Boot();
    Run(*again, "frames 1");
    SettingsMenu* menu2 = again->engine().scene.FindFirst<SettingsMenu>();
    EXPECT_EQ(menu2->reduceMotionLabel->text(), "Reduce motion: on");
    EXPECT_TRUE(GameCamera::ReduceMotion());
    Run(*again, "call SettingsMenu ToggleReduceMotion\nframes 1");
    EXPECT_FALSE(GameCamera::ReduceMotion());
}

// A real panel: every row in one text size, a close button, and every target a thumb can hit
// on a 390-wide phone (44 CSS px of 390 is 122 of the canvas's 1080 units).
TEST_F(SettingsMenuTest, ThePanelClosesByItsButtonAndEveryTargetIsThumbSized) {
    auto g = Boot();
    Run(*g, "frames 1\nclick Canvas/Settings/Button\nframes 1");
    SettingsMenu* menu = g->engine().scene.FindFirst<SettingsMenu>();
    ASSERT_TRUE(menu->panel->activeSelf());
    constexpr float kThumb = 44.0f * 1080 / 390;
    const Transform& panel = menu->panel->transform();
    std::vector<const Transform*> targets{panel.parent()->Find("Button")};
    for (const char* row : {"Sound", "Music", "Vibration", "ReduceMotion", "Close"})
        targets.push_back(panel.Find(row));
    float labelHeight = 0;
    for (const Transform* t : targets) {
        ASSERT_NE(t, nullptr);
        const GameObject& o = t->gameObject();
        SCOPED_TRACE(o.name);
        ASSERT_NE(o.GetComponent<Button>(), nullptr);
        const Vec2 size = o.GetComponent<RectTransform>()->sizeDelta;
        EXPECT_GE(size.x, kThumb);
        EXPECT_GE(size.y, kThumb);
        if (o.name == "Close" || o.name == "Button")
            continue;
        const Transform* label = t->Find("Label");
        ASSERT_TRUE(label && label->gameObject().GetComponent<Text>());
        const float h = label->gameObject().GetComponent<RectTransform>()->sizeDelta.y;
        if (labelHeight == 0)
            labelHeight = h;
        EXPECT_EQ(h, labelHeight) << "one text size";
    }
    Run(*g, "click Canvas/Settings/Panel/Close\nframes 1");
    EXPECT_FALSE(menu->panel->activeSelf());
    Run(*g, "click Canvas/Settings/Button\nframes 1\nclick Canvas/Settings/Button\nframes 1");
    EXPECT_FALSE(menu->panel->activeSelf()) << "the gear still opens and closes it";
}

}  // namespace
}  // namespace cf::test
