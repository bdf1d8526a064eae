/*
 * Advance turns a frame's real duration into scaled game time and adds it to the clock; the static
 * functions read and write the same fields through the current engine.
 */
#include "platform/Time.h"

#include "platform/Engine.h"

namespace cf {

void Time::Advance(double real) {
    realFrameTime = real;
    // A negative scale counts as 0, so it pauses the clock instead of reversing it.
    frameTime = real * static_cast<double>(scale < 0 ? 0 : scale);
    clock += frameTime;
    ++frame;
}

float Time::deltaTime() {
    return static_cast<float>(Engine::Current().time.frameTime);
}
float Time::unscaledDeltaTime() {
    return static_cast<float>(Engine::Current().time.realFrameTime);
}
float Time::time() {
    return static_cast<float>(Engine::Current().time.clock);
}
float Time::timeScale() {
    return Engine::Current().time.scale;
}
void Time::SetTimeScale(float s) {
    Engine::Current().time.scale = s;
}
std::uint64_t Time::frameCount() {
    return Engine::Current().time.frame;
}

}  // namespace cf
