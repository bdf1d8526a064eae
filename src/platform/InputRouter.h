#pragma once
#include <array>
#include <cstdint>

#include "platform/FloatingStick.h"
#include "platform/Types.h"
#include "platform/HudLayout.h"

namespace cf {

class Button;
class Engine;
class Joystick;

// The one way from a player's devices into the game: the window (native and in a browser) and
// the headless driver both hand it pointer, touch, key and button events, and it decides who
// each belongs to, as Input and the HUD see it. A press on a HUD button goes to the button
// alone, until it is let go; any other press is the pointer's, and in the lower part of the
// screen starts the floating stick too (steering reads the pointer). The first finger down is
// the primary pointer until it lifts, and the mouse is ignored meanwhile. Positions are screen
// pixels, origin bottom-left: it needs no window to run.
class InputRouter {
  public:
    // Arrow keys or WASD by position, each pair steering the same way.
    enum class Key { Left, Right, Up, Down, A, D, W, S };

    explicit InputRouter(Engine& engine) : engine_(engine) {}

    void MouseDown(const Vec2& at);
    void MouseMove(const Vec2& at);
    void MouseUp(const Vec2& at);
    void FingerDown(std::int64_t finger, const Vec2& at);
    void FingerMove(std::int64_t finger, const Vec2& at);
    void FingerUp(std::int64_t finger, const Vec2& at);
    void SetKey(Key key, bool down);
    // Every key let go: their key-ups go to whichever window has the focus.
    void ReleaseKeys();

    // A button pressed by name rather than by position (a script's `button N`); false when it
    // cannot be pressed.
    bool PressButton(Button& button);
    void SetAxes(Joystick& joystick, float horizontal, float vertical);
    void SetPaused(bool paused);
    void SetFocus(bool focused);

    // Before each frame: the stick (or the keys) drive the HUD's joystick.
    void BeforeFrame();

    const FloatingStick& stick() const { return stick_; }

  private:
    void Press(const Vec2& at);
    void Move(const Vec2& at);
    void Release(const Vec2& at);
    Vec2 Screen() const;

    // Who the current press belongs to.
    enum class Owner { None, Pointer, Button };
    Engine& engine_;
    Owner owner_ = Owner::None;
    FloatingStick stick_;
    HudPointer hud_;  // the button a press holds down, shown pressed until it lifts
    std::array<bool, 8> keysDown_{};
    bool fingerDown_ = false;
    std::int64_t finger_ = 0;
};

}  // namespace cf
