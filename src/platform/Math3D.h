#pragma once
// The rotation conventions the game relies on, in one place.
#include "platform/Types.h"

namespace cf::math {

inline constexpr float kDeg2Rad = 0.017453292519943295f;
inline constexpr float kRad2Deg = 57.29577951308232f;

// Euler angles in degrees, applied z first, then x, then y (R = Y * X * Z).
Quat Euler(const Vec3& degrees);
inline Quat Euler(float x, float y, float z) {
    return Euler(Vec3(x, y, z));
}
// The inverse of Euler, each angle in [0, 360).
Vec3 EulerAngles(const Quat& q);
// Rotation whose +z faces along dir with world up as up; identity for a zero dir.
Quat LookRotation(const Vec3& dir, const Vec3& up = Vec3(0, 1, 0));
// Normalised linear interpolation along the shorter arc.
Quat Nlerp(const Quat& a, Quat b, float t);
Quat Identity();
float Clamp01(float v);
float Clamp(float v, float lo, float hi);
float SqrMagnitude(const Vec3& v);
// One step of a critically damped spring from current towards target, with smoothing time
// smoothTime; velocity is the spring's state. Settles on a still target without overshoot.
Vec3 SmoothDamp(const Vec3& current, const Vec3& target, Vec3& velocity, float smoothTime,
                float dt);

}  // namespace cf::math
