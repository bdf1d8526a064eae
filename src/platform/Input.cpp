#include "platform/Input.h"

#include "platform/Engine.h"

namespace cf {

void Input::FeedPress(const Vec2& p) {
    pending_.push_back({Kind::Press, p});
}
void Input::FeedMove(const Vec2& p) {
    pending_.push_back({Kind::Move, p});
}
void Input::FeedRelease(const Vec2& p) {
    pending_.push_back({Kind::Release, p});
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
