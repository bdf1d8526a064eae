/*
 * Turns a press and drag, or held keys, into joystick axes. Press, Move and Release only record
 * the hold and its two points; axes() derives the values from them on demand, and Apply, run once
 * a frame, is the one place that writes them to a joystick. SetScreen has to come before Press,
 * because with a screen height of zero no press at y >= 0 is accepted.
 */
#include "platform/FloatingStick.h"

#include <algorithm>
#include <cmath>

#include "platform/GameObject.h"

namespace cf {

namespace {

bool Usable(const Joystick* j) {
    return j && j->enabled() && j->gameObject().activeInHierarchy();
}

Vec2 WithinUnitDisc(const Vec2& v) {
    const float length = glm::length(v);
    return length > 1 ? v / length : v;
}

}  // namespace

bool FloatingStick::Press(const Vec2& at, Joystick* joystick) {
    if (!Usable(joystick) || at.y >= screen_.y * kArea)
        return false;
    held_ = joystick;
    base_ = at_ = at;
    return true;
}

void FloatingStick::Move(const Vec2& at) {
    if (held())
        at_ = at;
}

void FloatingStick::Release() {
    held_ = nullptr;
}

float FloatingStick::radius() const {
    // The floor of one pixel keeps the divisions in knob() and axes() finite while the screen is
    // still zero. A 1080 x 1920 screen gives 162.
    return std::max(kRadius * std::min(screen_.x, screen_.y), 1.0f);
}

Vec2 FloatingStick::knob() const {
    return base_ + WithinUnitDisc((at_ - base_) / radius()) * radius();
}

Vec2 FloatingStick::axes() const {
    if (held())
        return WithinUnitDisc((at_ - base_) / radius());
    const Vec2 keys(static_cast<float>(keys_.right) - static_cast<float>(keys_.left),
                    static_cast<float>(keys_.up) - static_cast<float>(keys_.down));
    // Opposite keys have cancelled to 0 by now. Right and up give (1, 1), scaled to about (0.71,
    // 0.71), so a diagonal is no stronger than a single key.
    return keys.x != 0 && keys.y != 0 ? keys / std::sqrt(2.0f) : keys;
}

void FloatingStick::Apply(Joystick* joystick, Input* input) {
    auto set = [input](Joystick& j, float h, float v) {
        if (input)
            input->SetAxes(j, h, v);
        else
            j.SetAxes(h, v);
    };
    if (!Usable(joystick))
        joystick = nullptr;
    if (held_.get() != joystick)
        held_ = nullptr;
    // Left behind with our axes (gone inactive, or another joystick took over): let go of them,
    // or they would walk the avatar the moment it shows again.
    if (Joystick* d = driven_.get(); d && d != joystick) {
        set(*d, 0, 0);
        driven_ = nullptr;
    }
    if (!joystick)
        return;
    const Vec2 a = axes();
    if (held() || a != Vec2(0)) {
        set(*joystick, a.x, a.y);
        driven_ = joystick;
    } else if (driven_) {
        set(*joystick, 0, 0);
        driven_ = nullptr;
    }
}

}  // namespace cf
