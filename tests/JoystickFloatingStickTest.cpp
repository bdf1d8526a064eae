/*
 * A FloatingStick is driven directly, without a router, and the axes it writes into a Joystick are
 * checked. A press in the lower part of the screen sets the base, and the drag from there is
 * divided by the radius and cut to length 1. Keys give a direction of length 1 while the stick is
 * not held. Each change is followed by Apply before the axes are read, as the window does before a
 * frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/Engine.h"
#include "platform/FloatingStick.h"
#include "platform/GameObject.h"
#include "platform/Joystick.h"

namespace cf {
namespace {

// Each component of a diagonal of length 1, the square root of one half.
constexpr float kDiag = 0.70710678f;

// A portrait screen whose stick radius is 150 px (its shorter side × 0.15) and a HUD joystick.
class FloatingStickTest : public ::testing::Test {
  protected:
    FloatingStickTest() {
        e.log.SetEcho(false);
        object = e.scene.CreateObject("Joystick");
        joystick = object->AddComponent<Joystick>();
        stick.SetScreen(Vec2(1000, 2000));
    }
    Vec2 Axes() const { return Vec2(joystick->Horizontal(), joystick->Vertical()); }
    // What the window does before each frame.
    void Frame() { stick.Apply(joystick); }

    Engine e;
    // Kept beside the component so that tests can hide it or move it under a parent.
    GameObject* object = nullptr;
    Joystick* joystick = nullptr;
    FloatingStick stick;
};

void ExpectAxes(const Vec2& got, const Vec2& want) {
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
}

TEST_F(FloatingStickTest, DragFromWhereThePressLandsGivesAxesInTheUnitDisc) {
    struct Case {
        const char* what;
        Vec2 screen, drag, axes;
    };
    // Each drag is divided by its screen's radius: (-30, -60) / 150 gives (-0.2, -0.4), and 37.5 /
    // 75 gives 0.5 on the half-size screen. The drag (300, 300) is about 424 px long, beyond 150,
    // so only its direction counts.
    const Case cases[] = {
        {"half right", Vec2(1000, 2000), Vec2(75, 0), Vec2(0.5f, 0)},
        {"screen up is up", Vec2(1000, 2000), Vec2(0, 150), Vec2(0, 1)},
        {"down left", Vec2(1000, 2000), Vec2(-30, -60), Vec2(-0.2f, -0.4f)},
        {"beyond the radius on a diagonal", Vec2(1000, 2000), Vec2(300, 300), Vec2(kDiag, kDiag)},
        {"far left", Vec2(1000, 2000), Vec2(-900, 0), Vec2(-1, 0)},
        {"a smaller screen, a smaller radius", Vec2(500, 1000), Vec2(37.5f, 0), Vec2(0.5f, 0)},
        {"landscape: the height is the shorter side", Vec2(2000, 1000), Vec2(0, -75),
         Vec2(0, -0.5f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new stick for each case, since the radius depends on the screen; the joystick is
        // shared.
        FloatingStick s;
        s.SetScreen(c.screen);
        // At 30 % of the height the press lies well inside the part that starts the stick.
        const Vec2 base(c.screen.x * 0.6f, c.screen.y * 0.3f);
        ASSERT_TRUE(s.Press(base, joystick));
        s.Move(base + c.drag);
        s.Apply(joystick);
        ExpectAxes(Axes(), c.axes);
        // The base stays where the press landed and the knob never leaves the ring.
        EXPECT_EQ(s.base(), base);
        // The knob's offset over the radius must equal the axes, so what is drawn agrees with what
        // steers.
        ExpectAxes((s.knob() - base) / s.radius(), c.axes);
        // Returns the shared joystick to zero before the next case.
        s.Release();
        s.Apply(joystick);
    }
}

TEST_F(FloatingStickTest, OnlyPressesInTheLowerPartStartTheStick) {
    struct Case {
        float y;
        bool taken;
    };
    // On a height of 2000 the limit lies between 1190 and 1210, that is, between 59.5 % and 60.5
    // %.
    for (const Case c : {Case{10, true}, Case{1190, true}, Case{1210, false}, Case{1990, false}}) {
        SCOPED_TRACE(c.y);
        EXPECT_EQ(stick.Press(Vec2(500, c.y), joystick), c.taken);
        EXPECT_EQ(stick.held(), c.taken);
        // 150 px to the right is one full radius, so a taken press gives (1, 0), while after a
        // refused one the same move does nothing.
        stick.Move(Vec2(650, c.y));
        Frame();
        ExpectAxes(Axes(), c.taken ? Vec2(1, 0) : Vec2(0));
        stick.Release();
        Frame();
        ExpectAxes(Axes(), Vec2(0));
        EXPECT_FALSE(stick.held());
    }
}

TEST_F(FloatingStickTest, KeysGiveNormalisedAxesAndLettingGoClearsThem) {
    struct Case {
        StickKeys keys;
        Vec2 axes;
    };
    // Opposite keys cancel before the length is brought to 1: right, up and down together give a
    // full (1, 0). Left with right leaves a zero vector, which must stay zero and not be divided
    // by its length.
    const Case cases[] = {
        {{.right = true}, Vec2(1, 0)},
        {{.down = true}, Vec2(0, -1)},
        {{.left = true, .up = true}, Vec2(-kDiag, kDiag)},
        {{.right = true, .down = true}, Vec2(kDiag, -kDiag)},
        {{.left = true, .right = true}, Vec2(0)},
        {{.right = true, .up = true, .down = true}, Vec2(1, 0)},
    };
    for (const Case& c : cases) {
        stick.SetKeys(c.keys);
        Frame();
        ExpectAxes(Axes(), c.axes);
        stick.SetKeys({});
        Frame();
        ExpectAxes(Axes(), Vec2(0));
    }
}

TEST_F(FloatingStickTest, TheHeldStickBeatsTheKeysWhichResumeOnRelease) {
    stick.SetKeys({.right = true});
    Frame();
    ExpectAxes(Axes(), Vec2(1, 0));
    ASSERT_TRUE(stick.Press(Vec2(500, 500), joystick));
    Frame();
    ExpectAxes(Axes(), Vec2(0));  // held still: the keys do not leak through
    stick.Move(Vec2(500, 575));
    Frame();
    ExpectAxes(Axes(), Vec2(0, 0.5f));
    // Changed during the hold, the keys show no effect yet, but the release below must pick up
    // this newest set and not the earlier right key.
    stick.SetKeys({.left = true, .up = true});
    Frame();
    ExpectAxes(Axes(), Vec2(0, 0.5f));
    stick.Release();
    Frame();
    ExpectAxes(Axes(), Vec2(-kDiag, kDiag));
}

TEST_F(FloatingStickTest, AnInactiveJoystickIgnoresPressesAndKeys) {
    GameObject* canvas = e.scene.CreateObject("Canvas");
    // Puts the joystick under a canvas, so that hiding the parent alone can be tested while the
    // object itself stays active.
    object->transform().SetParent(&canvas->transform());
    struct Case {
        const char* what;
        GameObject* inactive;
        bool disabled;
    };
    const Case cases[] = {
        {"object", object, false}, {"parent", canvas, false}, {"component", nullptr, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.inactive)
            c.inactive->SetActive(false);
        // Runs in every case but disables the component only in the third, where no object is
        // hidden.
        joystick->SetEnabled(!c.disabled);
        EXPECT_FALSE(stick.Press(Vec2(500, 500), joystick));
        stick.Move(Vec2(650, 650));
        stick.SetKeys({.left = true});
        Frame();
        EXPECT_FALSE(stick.held());
        ExpectAxes(Axes(), Vec2(0));
        // Keys and hold are cleared while the joystick is still inactive, so nothing springs back
        // when it is switched on for the next case.
        stick.SetKeys({});
        stick.Release();
        Frame();
        if (c.inactive)
            c.inactive->SetActive(true);
        joystick->SetEnabled(true);
    }
}

TEST_F(FloatingStickTest, AJoystickHiddenMidDragDropsTheHoldAndItsAxes) {
    ASSERT_TRUE(stick.Press(Vec2(500, 500), joystick));
    stick.Move(Vec2(650, 500));
    Frame();
    ExpectAxes(Axes(), Vec2(1, 0));
    object->SetActive(false);
    // The hold is dropped by Apply when it finds the joystick hidden.
    Frame();
    EXPECT_FALSE(stick.held());
    ExpectAxes(Axes(), Vec2(0));
    // Shown again, the old drag does not come back.
    object->SetActive(true);
    // With the old base at (500, 500) this move would give (0, 1), so zero axes prove that the
    // drag is gone.
    stick.Move(Vec2(500, 650));
    Frame();
    ExpectAxes(Axes(), Vec2(0));
}

}  // namespace
}  // namespace cf
