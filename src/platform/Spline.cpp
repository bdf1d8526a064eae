#include "platform/Spline.h"

#include <algorithm>
#include <cmath>

#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"

namespace cf {

namespace {

// Intervals per segment of the distance table.
constexpr int kSamples = 16;
constexpr float kSamePoint = 1e-5f;

// Centripetal knot spacing: the square root of the distance.
float Knot(const Vec3& a, const Vec3& b) {
    return std::sqrt(glm::length(b - a));
}

// Length of a segment between two parameters: five-point Gauss-Legendre over the speed.
template <class S>
float ArcLength(const S& s, float a, float b) {
    static constexpr float kX[5] = {0.0f, -0.5384693101f, 0.5384693101f, -0.9061798459f,
                                    0.9061798459f};
    static constexpr float kW[5] = {0.5688888889f, 0.4786286705f, 0.4786286705f, 0.2369268851f,
                                    0.2369268851f};
    const float half = (b - a) / 2, mid = (a + b) / 2;
    float sum = 0;
    for (int k = 0; k < 5; ++k)
        sum += kW[k] * glm::length(s.Derivative(mid + half * kX[k]));
    return sum * half;
}

}  // namespace

Vec3 Spline::Segment::Position(float u) const {
    const float u2 = u * u, u3 = u2 * u;
    return p1 * (2 * u3 - 3 * u2 + 1) + m1 * (u3 - 2 * u2 + u) + p2 * (-2 * u3 + 3 * u2) +
           m2 * (u3 - u2);
}

Vec3 Spline::Segment::Derivative(float u) const {
    const float u2 = u * u;
    return p1 * (6 * u2 - 6 * u) + m1 * (3 * u2 - 4 * u + 1) + p2 * (-6 * u2 + 6 * u) +
           m2 * (3 * u2 - 2 * u);
}

void Spline::Refresh() const {
    // The object's pose is known by where it puts the origin and the three unit points.
    const Transform& t = transform();
    const Vec3 frame[4] = {t.TransformPoint(Vec3(0)), t.TransformPoint(Vec3(1, 0, 0)),
                           t.TransformPoint(Vec3(0, 1, 0)), t.TransformPoint(Vec3(0, 0, 1))};
    if (built_ && builtPoints_ == points && std::equal(frame, frame + 4, builtFrame_))
        return;
    built_ = true;
    builtPoints_ = points;
    std::copy(frame, frame + 4, builtFrame_);

    world_.clear();
    for (const Vec3& p : points) {
        const Vec3 w = t.TransformPoint(p);
        // Repeated points have no length between them and would divide by zero below.
        if (world_.empty() || glm::length(w - world_.back()) > kSamePoint)
            world_.push_back(w);
    }
    segments_.clear();
    distances_.assign(1, 0.0f);
    if (world_.size() < 2)
        return;

    const size_t n = world_.size();
    for (size_t i = 0; i + 1 < n; ++i) {
        const Vec3 p1 = world_[i], p2 = world_[i + 1];
        // Mirrored end points continue the curve straight out of its ends.
        const Vec3 p0 = i > 0 ? world_[i - 1] : 2.0f * p1 - p2;
        const Vec3 p3 = i + 2 < n ? world_[i + 2] : 2.0f * p2 - p1;
        const float d01 = Knot(p0, p1), d12 = Knot(p1, p2), d23 = Knot(p2, p3);
        // Tangents of the non-uniform Catmull-Rom, scaled to the segment's unit parameter.
        Vec3 m1 = (p1 - p0) / d01 - (p2 - p0) / (d01 + d12) + (p2 - p1) / d12;
        Vec3 m2 = (p2 - p1) / d12 - (p3 - p1) / (d12 + d23) + (p3 - p2) / d23;
        segments_.push_back(Segment{p1, p2, m1 * d12, m2 * d12});
    }
    for (const Segment& s : segments_)
        for (int k = 0; k < kSamples; ++k)
            distances_.push_back(distances_.back() +
                                 ArcLength(s, static_cast<float>(k) / kSamples,
                                           static_cast<float>(k + 1) / kSamples));
}

float Spline::Length() const {
    Refresh();
    return distances_.back();
}

SplineSample Spline::Evaluate(float distance) const {
    Refresh();
    if (segments_.empty())
        return SplineSample{world_.empty() ? transform().position() : world_.front(), Vec3(0)};
    const float total = distances_.back();
    const float d = std::isfinite(distance) ? std::clamp(distance, 0.0f, total) : 0.0f;
    // The table interval holding d.
    auto it = std::upper_bound(distances_.begin(), distances_.end(), d);
    size_t i = it == distances_.begin() ? 0 : static_cast<size_t>(it - distances_.begin()) - 1;
    i = std::min(i, distances_.size() - 2);
    const Segment& s = segments_[i / kSamples];
    const float u0 = static_cast<float>(i % kSamples) / kSamples, u1 = u0 + 1.0f / kSamples;
    const float want = d - distances_[i], span = distances_[i + 1] - distances_[i];
    // Proportional first guess, then Newton steps on the arc length: speed along a segment
    // varies too much (slow next to a short neighbour) for the guess alone to be even.
    float u = span > 0 ? u0 + (u1 - u0) * (want / span) : u0;
    for (int step = 0; step < 4; ++step) {
        const float speed = glm::length(s.Derivative(u));
        if (speed < 1e-6f)
            break;
        u = std::clamp(u - (ArcLength(s, u0, u) - want) / speed, u0, u1);
    }

    SplineSample out{s.Position(u), s.Derivative(u)};
    const float len = glm::length(out.tangent);
    out.tangent = len > 1e-6f ? out.tangent / len : glm::normalize(s.p2 - s.p1);
    return out;
}

void Spline::Describe(Fields<Spline>& f) {
    f.Field("points", &Spline::points,
            "Control points the curve passes through, in order, local to the object.");
}

}  // namespace cf
