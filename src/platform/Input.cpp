#include "platform/Input.h"

#include <fmt/format.h>

#include "platform/Button.h"
#include "platform/Engine.h"
#include "platform/Joystick.h"
#include "platform/ScenePath.h"

namespace cf {

void Input::Feed(Kind kind, const Vec2& p) {
    pending_.push_back({kind, p});
    if (journal_)
        journal_(fmt::format("pointer {} {} {}",
                             kind == Kind::Press  ? "press"
                             : kind == Kind::Move ? "move"
                                                  : "release",
                             p.x, p.y));
}

void Input::FeedPress(const Vec2& p) {
    Feed(Kind::Press, p);
}
void Input::FeedMove(const Vec2& p) {
    Feed(Kind::Move, p);
}
void Input::FeedRelease(const Vec2& p) {
    Feed(Kind::Release, p);
}

bool Input::Click(Button& button) {
    // Journalled first: the click may respawn the HUD and with it the button's path.
    const std::string path = journal_ ? ScenePath::Of(button.gameObject()) : "";
    if (!button.Click())
        return false;
    if (journal_)
        journal_("click " + path);
    return true;
}

void Input::SetAxes(Joystick& joystick, float h, float v) {
    const float before[2] = {joystick.Horizontal(), joystick.Vertical()};
    joystick.SetAxes(h, v);
    // The floating stick sets the axes every frame it is held: only changes are news.
    if (journal_ && (joystick.Horizontal() != before[0] || joystick.Vertical() != before[1]))
        journal_(fmt::format("axes {} {} {}", ScenePath::Of(joystick.gameObject()),
                             joystick.Horizontal(), joystick.Vertical()));
}

void Input::Sample() {
    pressed_ = released_ = false;
    bool pressedInFrame = false;
    for (const Event& e : pending_) {
        position_ = e.at;
        if (e.kind == Kind::Press && !down_) {
            down_ = true;
            pressed_ = true;
            pressedInFrame = true;
        } else if (e.kind == Kind::Release && down_) {
            down_ = false;
            released_ = true;
        }
    }
    pending_.clear();
    // A press and release inside one frame still counts as held in that frame.
    held_ = down_ || pressedInFrame;
}

bool Input::GetMouseButtonDown(int b) {
    return b == 0 && Engine::Current().input.pressed_;
}
bool Input::GetMouseButton(int b) {
    return b == 0 && Engine::Current().input.held_;
}
bool Input::GetMouseButtonUp(int b) {
    return b == 0 && Engine::Current().input.released_;
}
Vec3 Input::mousePosition() {
    return Engine::Current().input.position();
}

}  // namespace cf
