#include "platform/Math3D.h"

#include <algorithm>
#include <cmath>

namespace cf::math {

namespace {
Quat AxisAngle(float degrees, const Vec3& axis) {
    return glm::angleAxis(degrees * kDeg2Rad, axis);
}
float Wrap360(float deg) {
    float r = std::fmod(deg, 360.0f);
    if (r < 0)
        r += 360.0f;
    if (r >= 360.0f)
        r -= 360.0f;
    return r;
}
}  // namespace

Quat Identity() {
    return Quat(1, 0, 0, 0);
}

Quat Euler(const Vec3& d) {
    const Quat qx = AxisAngle(d.x, Vec3(1, 0, 0));
    const Quat qy = AxisAngle(d.y, Vec3(0, 1, 0));
    const Quat qz = AxisAngle(d.z, Vec3(0, 0, 1));
    return glm::normalize(qy * qx * qz);
}

Vec3 EulerAngles(const Quat& qIn) {
    const Quat q = glm::normalize(qIn);
    const glm::mat3 m = glm::mat3_cast(q);
    // R = Y * X * Z; m[col][row]. Row 1, column 2 is -sin(x); column 2's x and z give cos(x).
    const float sx = -m[2][1];
    const float cx = std::sqrt(m[2][0] * m[2][0] + m[2][2] * m[2][2]);
    // atan2 keeps x exact close to +-90, where asin and a coarse gimbal cut lose most of a degree.
    const float x = std::atan2(sx, cx);
    float y, z;
    if (cx > 5e-4f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Straight up or down: only y - z (or y + z) is defined, so all of it goes to y.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    return Vec3(Wrap360(x * kRad2Deg), Wrap360(y * kRad2Deg), Wrap360(z * kRad2Deg));
}

Quat LookRotation(const Vec3& dir, const Vec3& up) {
    const float len = glm::length(dir);
    if (len < 1e-6f)
        return Identity();
    const Vec3 f = dir / len;
    Vec3 r = glm::cross(up, f);
    if (glm::length(r) < 1e-6f) {
        // Looking straight up or down: any right vector perpendicular to f will do.
        r = glm::cross(Vec3(0, 0, f.y > 0 ? -1.0f : 1.0f), f);
        if (glm::length(r) < 1e-6f)
            r = Vec3(1, 0, 0);
    }
    r = glm::normalize(r);
    const Vec3 u = glm::cross(f, r);
    glm::mat3 m;
    m[0] = r;
    m[1] = u;
    m[2] = f;
    return glm::normalize(glm::quat_cast(m));
}

Quat Nlerp(const Quat& a, Quat b, float t) {
    if (glm::dot(a, b) < 0)
        b = -b;
    const Quat r(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t,
                 a.z + (b.z - a.z) * t);
    return glm::normalize(r);
}

float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
float Clamp01(float v) {
    return Clamp(v, 0.0f, 1.0f);
}
float SqrMagnitude(const Vec3& v) {
    return glm::dot(v, v);
}

}  // namespace cf::math

namespace cf::math {

Vec3 SmoothDamp(const Vec3& current, const Vec3& target, Vec3& velocity, float smoothTime,
                float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    if (dt <= 0)
        return current;
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    // Pade approximation of exp(-x), exact enough for frame-sized steps.
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const Vec3 change = current - target;
    const Vec3 temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    Vec3 result = target + (change + temp) * decay;
    // A step may not carry past the target.
    if (glm::dot(target - current, result - target) > 0) {
        result = target;
        velocity = Vec3(0);
    }
    return result;
}

}  // namespace cf::math
