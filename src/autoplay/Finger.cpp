/*
 * Feeds touches to the engine's input in matched pairs: pressing while down releases first, moves
 * and releases while up are ignored, and a release lands at the last position fed.
 */
#include "autoplay/Finger.h"

#include "platform/Engine.h"

namespace cf {

void Finger::Press(Engine& engine, const Vec2& pixels) {
    if (down_)
        Release(engine);
    engine.input.FeedPress(pixels);
    down_ = true;
    position_ = pixels;
}

void Finger::MoveTo(Engine& engine, const Vec2& pixels) {
    if (!down_)
        return;
    engine.input.FeedMove(pixels);
    position_ = pixels;
}

void Finger::Release(Engine& engine) {
    if (!down_)
        return;
    engine.input.FeedRelease(position_);
    down_ = false;
}

}  // namespace cf
