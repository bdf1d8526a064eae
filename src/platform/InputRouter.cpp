/*
 * Merges mouse, finger and key events into one pointer and one joystick drive. A press goes first
 * to the HUD buttons and, if none takes it, to both the floating stick and the game's pointer;
 * owner_ remembers which until the release, so moves and the release follow the press. Stick and
 * keys only change state here, and BeforeFrame has to run each frame for them to reach the
 * joystick.
 */
#include "platform/InputRouter.h"

#include "platform/Button.h"
#include "platform/Engine.h"
#include "platform/Joystick.h"
#include "platform/HudLayout.h"

namespace cf {

namespace {

// The first joystick on an active canvas whose object is active, or none.
Joystick* HudJoystick(const std::vector<HudCanvas>& canvases) {
    for (const HudCanvas& c : canvases)
        for (const HudItem& item : c.items)
            if (item.joystick)
                return item.joystick;
    return nullptr;
}

}  // namespace

Vec2 InputRouter::Screen() const {
    return Vec2(static_cast<float>(engine_.screen.width),
                static_cast<float>(engine_.screen.height));
}

void InputRouter::Press(const Vec2& at) {
    const auto canvases = CollectHud(engine_.scene, engine_.screen);
    if (hud_.Press(canvases, at, Screen(), [this](Button& b) { return engine_.input.Click(b); })) {
        owner_ = Owner::Button;
        return;
    }
    owner_ = Owner::Pointer;
    stick_.SetScreen(Screen());
    // The result is not needed: the pointer is fed the press whether or not the stick takes it.
    stick_.Press(at, HudJoystick(canvases));
    engine_.input.FeedPress(at);
}

void InputRouter::Move(const Vec2& at) {
    // A drag that began on a button stays with it, so sliding off moves neither the stick nor the
    // pointer.
    if (owner_ != Owner::Pointer)
        return;
    stick_.Move(at);
    engine_.input.FeedMove(at);
}

void InputRouter::Release(const Vec2& at) {
    // Remembered before the reset, because the pointer may be fed a release only if it was fed the
    // press.
    const Owner was = owner_;
    owner_ = Owner::None;
    hud_.Release();
    stick_.Release();
    if (was == Owner::Pointer)
        engine_.input.FeedRelease(at);
}

void InputRouter::MouseDown(const Vec2& at) {
    // Mouse events are dropped while a finger is down, so they cannot move or end that finger's
    // press.
    if (!fingerDown_)
        Press(at);
}
void InputRouter::MouseMove(const Vec2& at) {
    if (!fingerDown_)
        Move(at);
}
void InputRouter::MouseUp(const Vec2& at) {
    if (!fingerDown_)
        Release(at);
}

void InputRouter::FingerDown(std::int64_t finger, const Vec2& at) {
    // The first finger keeps the press until it lifts. A finger that lands during a mouse press is
    // ignored too, along with its later moves and its release.
    if (fingerDown_ || owner_ != Owner::None)
        return;
    fingerDown_ = true;
    finger_ = finger;
    Press(at);
}
void InputRouter::FingerMove(std::int64_t finger, const Vec2& at) {
    if (fingerDown_ && finger == finger_)
        Move(at);
}
void InputRouter::FingerUp(std::int64_t finger, const Vec2& at) {
    if (!fingerDown_ || finger != finger_)
        return;
    fingerDown_ = false;
    Release(at);
}

void InputRouter::SetKey(Key key, bool down) {
    keysDown_[static_cast<size_t>(key)] = down;
    // Keys i and i + 4 mean the same direction, in the order left, right, up, down, so Key has to
    // keep that layout. Letting go of one of a pair leaves the direction on while the other is
    // down.
    auto held = [this](size_t i) { return keysDown_[i] || keysDown_[i + 4]; };
    stick_.SetKeys(StickKeys{held(0), held(1), held(2), held(3)});
}

void InputRouter::ReleaseKeys() {
    keysDown_ = {};
    stick_.SetKeys(StickKeys{});
}

bool InputRouter::PressButton(Button& button) {
    return engine_.input.Click(button);
}

void InputRouter::SetAxes(Joystick& joystick, float h, float v) {
    engine_.input.SetAxes(joystick, h, v);
}

void InputRouter::SetPaused(bool paused) {
    engine_.input.Note(paused ? "pause" : "resume");
    engine_.SetPaused(paused);
}

void InputRouter::SetFocus(bool focused) {
    engine_.input.Note(focused ? "focus on" : "focus off");
    engine_.SetFocus(focused);
}

void InputRouter::BeforeFrame() {
    stick_.SetScreen(Screen());
    // The HUD is collected afresh because it may have changed since the press. Without a joystick
    // this passes null, which makes the stick drop its hold.
    stick_.Apply(HudJoystick(CollectHud(engine_.scene)), &engine_.input);
}

}  // namespace cf
