/*
 * Mouse, finger and key events go into the router, and the tests check whether the button, the
 * pointer or the joystick receives them. Events are sent between frames; Frame() then lets the
 * router act before the engine runs, after which the held and released states and the axes are
 * read. The journal collects clicks, pointer events and axis changes in order, so comparing it
 * whole also proves that nothing else got through.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Button.h"
#include "platform/Canvas.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/InputRouter.h"
#include "platform/Joystick.h"
#include "platform/RectTransform.h"

namespace cf {
namespace {

// A 1080 × 1920 screen whose canvas counts in pixels, with a button high up and the HUD
// joystick low down; the input's journal is kept.
class InputRouterTest : public ::testing::Test {
  protected:
    InputRouterTest() {
        e.log.SetEcho(false);
        e.screen.width = 1080;
        e.screen.height = 1920;
        GameObject* canvas = e.scene.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        canvas->AddComponent<RectTransform>()->sizeDelta = Vec2(1080, 1920);
        canvas->transform().SetPosition(Vec3(540, 960, 0));
        button = Item("Go", canvas, Vec3(540, 1500, 0))->AddComponent<Button>();
        joystick = Item("Joystick", canvas, Vec3(540, 200, 0))->AddComponent<Joystick>();
        e.input.SetJournal([this](const std::string& l) { journal.push_back(l); });
    }
    // The parent is given at creation and the world position set afterwards, so `at` is a place on
    // the screen, not an offset from the canvas centre.
    GameObject* Item(const std::string& name, GameObject* canvas, const Vec3& at) {
        GameObject* o = e.scene.CreateObject(name, &canvas->transform());
        o->AddComponent<RectTransform>()->sizeDelta = Vec2(200, 100);
        o->transform().SetPosition(at);
        return o;
    }
    // Before and through one frame, as the window runs them.
    void Frame() {
        // The router goes first so that the engine's frame already sees the new axes.
        router.BeforeFrame();
        e.Frame(1.0 / 60);
    }

    // Declared before the router, which is built from it; members are initialised in this order.
    Engine e;
    InputRouter router{e};
    Button* button = nullptr;
    Joystick* joystick = nullptr;
    std::vector<std::string> journal;
};

TEST_F(InputRouterTest, APressOnAButtonIsTheButtonsAloneUntilLetGo) {
    router.MouseDown(Vec2(540, 1500));
    // The pointer leaves the button by 600 px before it is released, yet the press stays with the
    // button: one click, and no pointer lines in the journal.
    router.MouseMove(Vec2(540, 900));
    Frame();
    EXPECT_FALSE(e.input.held());
    router.MouseUp(Vec2(540, 900));
    Frame();
    EXPECT_FALSE(e.input.releasedThisFrame());
    EXPECT_EQ(journal, std::vector<std::string>{"click Canvas/Go"});
}

TEST_F(InputRouterTest, APressElsewhereIsThePointersAndLowDownStartsTheStick) {
    router.MouseDown(Vec2(540, 300));
    router.MouseMove(Vec2(690, 300));  // the stick's radius is 0.15 × 1080 = 162 px
    Frame();
    EXPECT_TRUE(e.input.held());
    EXPECT_NEAR(joystick->Horizontal(), 150.0f / 162, 1e-4f);
    router.MouseUp(Vec2(690, 300));
    Frame();
    EXPECT_TRUE(e.input.releasedThisFrame());
    EXPECT_EQ(joystick->Horizontal(), 0);
    // The pointer lines of a frame come before its axes line. 150 px of 162 gives the 0.9259259,
    // and letting go writes a line of zeros.
    EXPECT_EQ(journal,
              (std::vector<std::string>{"pointer press 540 300", "pointer move 690 300",
                                        "axes Canvas/Joystick 0.9259259 0",
                                        "pointer release 690 300", "axes Canvas/Joystick 0 0"}));
}

TEST_F(InputRouterTest, TheFirstFingerIsThePointerAndTheMouseWaits) {
    router.FingerDown(7, Vec2(100, 1500));
    router.FingerDown(8, Vec2(900, 1500));  // a second finger steers nothing
    // This lands in the middle of the button, so a missing click in the journal shows that the
    // mouse is ignored there too.
    router.MouseDown(Vec2(540, 1500));      // nor does the mouse while a finger is down
    router.FingerMove(8, Vec2(900, 1600));
    router.FingerMove(7, Vec2(120, 1500));
    // Lifting the second finger must not end the hold of the first, which the next frame confirms.
    router.FingerUp(8, Vec2(900, 1600));
    Frame();
    EXPECT_TRUE(e.input.held());
    router.FingerUp(7, Vec2(120, 1500));
    Frame();
    EXPECT_FALSE(e.input.held());
    EXPECT_EQ(journal, (std::vector<std::string>{"pointer press 100 1500", "pointer move 120 1500",
                                                 "pointer release 120 1500"}));
}

TEST_F(InputRouterTest, KeysSteerTheJoystickUntilReleasedOrTheFocusGoes) {
    // One arrow and one letter key together: both sets steer, and (1, 1) is scaled to length 1,
    // giving 0.7071 on each axis.
    router.SetKey(InputRouter::Key::Right, true);
    router.SetKey(InputRouter::Key::W, true);
    Frame();
    EXPECT_NEAR(joystick->Horizontal(), 0.70710678f, 1e-5f);
    EXPECT_NEAR(joystick->Vertical(), 0.70710678f, 1e-5f);
    // Clears both keys in one call, without a separate key-up for each, as losing the focus
    // requires.
    router.ReleaseKeys();
    Frame();
    EXPECT_EQ(joystick->Horizontal(), 0);
    EXPECT_EQ(joystick->Vertical(), 0);
}

TEST_F(InputRouterTest, AHiddenButtonIsNotPressedAndThePressGoesToThePointer) {
    button->gameObject().SetActive(false);
    router.MouseDown(Vec2(540, 1500));
    Frame();
    EXPECT_TRUE(e.input.held());
    // Asking for the hidden button directly is refused as well, and leaves no line in the journal.
    EXPECT_FALSE(router.PressButton(*button));
    EXPECT_EQ(journal, std::vector<std::string>{"pointer press 540 1500"});
}

}  // namespace
}  // namespace cf
