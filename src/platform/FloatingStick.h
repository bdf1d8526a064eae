#pragma once
#include "platform/Input.h"
#include "platform/Joystick.h"
#include "platform/Ref.h"
#include "platform/Types.h"

namespace cf {

// Arrow keys or WASD held down.
struct StickKeys {
    bool left = false, right = false, up = false, down = false;
};

// The window's way into the HUD joystick: a stick whose base appears where a press lands in the
// lower part of the screen and whose knob follows the drag, with the keys as a fallback. Positions
// are screen pixels, origin bottom-left, so it needs no window to run. It never touches a
// joystick that is inactive or disabled.
class FloatingStick {
  public:
    // Presses below this share of the screen's height start the stick; the rest of the screen
    // stays the pointer's alone.
    static constexpr float kArea = 0.6f;
    // The stick's radius as a share of the screen's shorter side, so it feels the same on any
    // screen.
    static constexpr float kRadius = 0.15f;

    void SetScreen(const Vec2& pixels) { screen_ = pixels; }
    // Takes a press in the lower area while the joystick is active; true when it did.
    bool Press(const Vec2& at, Joystick* joystick);
    void Move(const Vec2& at);
    void Release();
    void SetKeys(const StickKeys& keys) { keys_ = keys; }

    // Once a frame, with the HUD's joystick (or none): writes what drives it now, the stick
    // while held, else the keys. When neither drives any more the axes are cleared once, so
    // anything else that sets them is left alone. A joystick that goes inactive drops the hold
    // and loses the axes it was given here. With input, the axes go through it (and its
    // journal).
    void Apply(Joystick* joystick, Input* input = nullptr);

    bool held() const { return held_.get() != nullptr; }
    Vec2 base() const { return base_; }
    Vec2 knob() const;  // the drag, kept within the radius of the base
    float radius() const;
    Vec2 axes() const;  // in the unit disc; up and right are positive

  private:
    Vec2 screen_ = Vec2(0);
    Ref<Joystick> held_;    // the joystick the current press drives
    Ref<Joystick> driven_;  // the joystick given axes here that have not been cleared yet
    Vec2 base_ = Vec2(0), at_ = Vec2(0);
    StickKeys keys_;
};

}  // namespace cf
