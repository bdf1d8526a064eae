#pragma once
#include <cmath>

#include "platform/Math3D.h"
#include "platform/Types.h"

// How a trap's moving part moves, in one place: the traps drive it and the agent predicts it.
namespace cf::trap_motion {

// Runs from 0 up to 1 and back to 0 with period 2.
inline float PingPong(float x) {
    const float m = x - 2.0f * std::floor(x / 2.0f);
    return 1.0f - std::fabs(m - 1.0f);
}

// From a to b as s goes from 0 to 1, easing in and out.
inline float SmoothStep(float a, float b, float s) {
    return a + (b - a) * (3 * s * s - 2 * s * s * s);
}

// The local Euler angles of a swing between minus and plus amplitude, at this game time. The game
// clock, not the trap's age: traps of one speed swing in step.
inline Vec3 SwingAngles(const Vec3& amplitude, float speed, float clock) {
    const float s = PingPong(clock * speed);
    return Vec3(SmoothStep(-amplitude.x, amplitude.x, s), SmoothStep(-amplitude.y, amplitude.y, s),
                SmoothStep(-amplitude.z, amplitude.z, s));
}

// Rotation by degrees about axis; a zero axis turns nothing.
inline Quat AngleAxis(float degrees, const Vec3& axis) {
    if (math::SqrMagnitude(axis) == 0)
        return math::Identity();
    return glm::angleAxis(degrees * math::kDeg2Rad, glm::normalize(axis));
}

}  // namespace cf::trap_motion
