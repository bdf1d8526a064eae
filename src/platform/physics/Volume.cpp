/*
 * Answers overlap and ray queries by reducing volumes to a few simple forms. Spheres and capsules
 * become a segment with a radius, so their tests compare a squared distance with a squared reach.
 * Two boxes are tested by separating axes, while a box against a round volume, or against a ray,
 * is solved in the box's own frame. Raycast offers candidate hits and keeps the nearest. Nothing
 * is stored between calls; rotations must be unit quaternions and ray directions unit length.
 */
#include "platform/physics/Volume.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace cf {

namespace {

using Kind = ColliderShape::Kind;

float Dot(const Vec3& a, const Vec3& b) {
    return glm::dot(a, b);
}

struct Segment {
    Vec3 a, b;
};

Segment SegmentOf(const Volume& v) {
    // For a sphere the axis is zero, so both ends fall on the centre and the segment code needs no
    // separate sphere case.
    const Vec3 axis = v.rotation * Vec3(0, v.kind == Kind::Capsule ? v.halfLength : 0, 0);
    return {v.center - axis, v.center + axis};
}

// Squared distance between two segments (after Ericson, Real-Time Collision Detection 5.1.9).
float SegmentSegmentSq(const Segment& s1, const Segment& s2) {
    constexpr float kEps = 1e-12f;
    const Vec3 d1 = s1.b - s1.a, d2 = s2.b - s2.a, r = s1.a - s2.a;
    const float a = Dot(d1, d1), e = Dot(d2, d2), f = Dot(d2, r);
    float s = 0, t = 0;
    // Zero-length segments are split off first because the divisions by a and e below would
    // otherwise divide by zero.
    if (a <= kEps && e <= kEps)
        return Dot(r, r);
    if (a <= kEps) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        const float c = Dot(d1, r);
        if (e <= kEps) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            const float b = Dot(d1, d2);
            const float denom = a * e - b * b;
            // Parallel segments have no single closest pair, so s = 0 is picked and t follows from
            // it.
            s = denom > 0 ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            // When t leaves 0..1 it is pinned to that end, and s must be solved again for the
            // pinned point; the old s belonged to the unclamped t.
            if (t < 0) {
                t = 0;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1) {
                t = 1;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    const Vec3 gap = (s1.a + d1 * s) - (s2.a + d2 * t);
    return Dot(gap, gap);
}

// A point in a box's own frame, the box centred at the origin.
float PointBoxSq(const Vec3& p, const Vec3& h) {
    // Axes on which the point lies within the box add nothing, so a point inside or on the surface
    // gives exactly 0.
    const Vec3 d = glm::max(glm::abs(p) - h, Vec3(0));
    return Dot(d, d);
}

// Where a ray (any direction) crosses a box in its own frame: the entry and exit parameters
// and the axis of entry, or nothing.
struct SlabHit {
    float enter, exit;
    int axis;
    float sign;
};
std::optional<SlabHit> Slabs(const Vec3& o, const Vec3& d, const Vec3& h) {
    // The interval starts unbounded and each axis can only narrow it. From o = (-3, 0, 0) along d
    // = (1, 0, 0) with h = (1, 1, 1), x gives enter 2 and exit 4, axis 0, sign -1; y and z are
    // parallel and leave it alone.
    SlabHit hit{-std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(), 0,
                0};
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < 1e-12f) {
            if (std::fabs(o[i]) > h[i])
                return std::nullopt;
            continue;
        }
        float t1 = (-h[i] - o[i]) / d[i], t2 = (h[i] - o[i]) / d[i];
        float sign = -1;  // entering through the face on the negative side
        if (t1 > t2) {
            std::swap(t1, t2);
            sign = 1;
        }
        if (t1 > hit.enter) {
            hit.enter = t1;
            hit.axis = i;
            hit.sign = sign;
        }
        hit.exit = std::min(hit.exit, t2);
        if (hit.enter > hit.exit)
            return std::nullopt;
    }
    return hit;
}

// Squared distance between a segment and a box, in the box's frame. Zero when the segment
// passes through; otherwise the distance along the segment is convex, and a golden-section
// search finds its least value.
float SegmentBoxSq(const Segment& s, const Vec3& h) {
    const Vec3 d = s.b - s.a;
    // d spans the whole segment, so parameters 0..1 are the segment itself. A zero-length one
    // inside the box skips every axis and keeps the infinite interval, which also counts as a hit.
    if (auto hit = Slabs(s.a, d, h); hit && hit->enter <= 1 && hit->exit >= 0)
        return 0;
    auto at = [&](float t) { return PointBoxSq(s.a + d * t, h); };
    constexpr float kInv = 0.6180339887f;
    float lo = 0, hi = 1;
    float x1 = hi - kInv * (hi - lo), x2 = lo + kInv * (hi - lo);
    float f1 = at(x1), f2 = at(x2);
    // Each round keeps 0.618 of the interval and reuses one of the two samples, so it costs one
    // new evaluation. Forty rounds shrink it to about 4e-9, finer than float steps near 1.
    for (int i = 0; i < 40; ++i) {
        if (f1 < f2) {
            hi = x2;
            x2 = x1;
            f2 = f1;
            x1 = hi - kInv * (hi - lo);
            f1 = at(x1);
        } else {
            lo = x1;
            x1 = x2;
            f1 = f2;
            x2 = lo + kInv * (hi - lo);
            f2 = at(x2);
        }
    }
    // The search samples only interior points, so the ends, where the minimum often lies, are
    // added here.
    return std::min({f1, f2, at(0), at(1)});
}

// Separating axes of two boxes (after Ericson 4.4.1).
bool BoxBox(const Volume& a, const Volume& b) {
    // glm matrices are indexed by column, so ra[i] is a's i-th axis in world space.
    const glm::mat3 ra = glm::mat3_cast(a.rotation), rb = glm::mat3_cast(b.rotation);
    const Vec3 d = b.center - a.center;
    float r[3][3], abs[3][3];
    Vec3 t;
    for (int i = 0; i < 3; ++i) {
        // The centre offset is expressed in a's axes, and r[i][j] is the cosine between axis i of
        // a and axis j of b.
        t[i] = Dot(d, ra[i]);
        for (int j = 0; j < 3; ++j) {
            r[i][j] = Dot(ra[i], rb[j]);
            // The epsilon keeps near-parallel edges from making a zero cross product an axis.
            abs[i][j] = std::fabs(r[i][j]) + 1e-6f;
        }
    }
    const Vec3& ea = a.halfExtents;
    const Vec3& eb = b.halfExtents;
    // Face axes of a: the boxes are apart when the offset exceeds both projected half sizes.
    // Aligned cubes with half extents 0.5 and centres 1.2 apart are separated, as 1.2 > 0.5 + 0.5;
    // at 1.0 they touch and the strict comparison lets them pass.
    for (int i = 0; i < 3; ++i)
        if (std::fabs(t[i]) > ea[i] + eb[0] * abs[i][0] + eb[1] * abs[i][1] + eb[2] * abs[i][2])
            return false;
    for (int j = 0; j < 3; ++j) {
        const float tj = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
        if (std::fabs(tj) > ea[0] * abs[0][j] + ea[1] * abs[1][j] + ea[2] * abs[2][j] + eb[j])
            return false;
    }
    // The nine cross products of an edge of a and an edge of b catch boxes that are apart edge to
    // edge although no face axis separates them.
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            const float ra2 = ea[i1] * abs[i2][j] + ea[i2] * abs[i1][j];
            const float rb2 = eb[j1] * abs[i][j2] + eb[j2] * abs[i][j1];
            if (std::fabs(t[i2] * r[i1][j] - t[i1] * r[i2][j]) > ra2 + rb2)
                return false;
        }
    }
    return true;
}

bool SegmentBox(const Volume& swept, const Volume& box) {
    const Quat inv = glm::inverse(box.rotation);
    const Segment s = SegmentOf(swept);
    // Moving and rotating keeps lengths, so the radius can be compared unchanged in the box's
    // frame.
    const Segment local{inv * (s.a - box.center), inv * (s.b - box.center)};
    return SegmentBoxSq(local, box.halfExtents) <= swept.radius * swept.radius;
}

// The nearer root of a ray meeting a sphere from outside.
std::optional<float> RaySphere(const Vec3& o, const Vec3& d, const Vec3& c, float r) {
    const Vec3 m = o - c;
    // With d of unit length the hit solves t² + 2bt + cc = 0. From (-5, 0, 0) along +x at a unit
    // sphere on the origin, b = -5, cc = 24, disc = 1 and t = 4.
    const float b = Dot(m, d), cc = Dot(m, m) - r * r;
    // The origin is outside and the ray points away from the centre.
    if (cc > 0 && b > 0)
        return std::nullopt;
    const float disc = b * b - cc;
    if (disc < 0)
        return std::nullopt;
    return std::max(-b - std::sqrt(disc), 0.0f);
}

}  // namespace

bool Volume::Overlaps(const Volume& o) const {
    if (kind == Kind::None || o.kind == Kind::None)
        return false;
    const bool boxA = kind == Kind::Box, boxB = o.kind == Kind::Box;
    if (boxA && boxB)
        return BoxBox(*this, o);
    if (boxA)
        return SegmentBox(o, *this);
    if (boxB)
        return SegmentBox(*this, o);
    // Radii 1 and 2 with centres 3 apart give 9 <= 9, an overlap.
    const float reach = radius + o.radius;
    return SegmentSegmentSq(SegmentOf(*this), SegmentOf(o)) <= reach * reach;
}

std::optional<Volume::RayHit> Volume::Raycast(const Vec3& origin, const Vec3& dir,
                                              float maxDistance) const {
    std::optional<RayHit> best;
    auto offer = [&](float t, const Vec3& normal) {
        if (t <= maxDistance && (!best || t < best->distance))
            best = RayHit{t, normal};
    };
    switch (kind) {
        case Kind::None:
            break;
        case Kind::Box: {
            const Quat inv = glm::inverse(rotation);
            const Vec3 o = inv * (origin - center), d = inv * dir;
            if (PointBoxSq(o, halfExtents) == 0)
                break;  // starts inside
            const auto hit = Slabs(o, d, halfExtents);
            // A negative entry means the box lies behind the origin.
            if (!hit || hit->exit < 0 || hit->enter < 0)
                break;
            Vec3 n(0);
            n[hit->axis] = hit->sign;
            offer(hit->enter, rotation * n);
            break;
        }
        case Kind::Sphere:
        case Kind::Capsule: {
            const Segment s = SegmentOf(*this);
            const Segment start{origin, origin};
            // A zero-length segment turns this into the distance from the origin to the capsule's
            // core.
            if (SegmentSegmentSq(start, s) < radius * radius)
                break;  // starts inside
            for (const Vec3& c : {s.a, s.b})
                if (auto t = RaySphere(origin, dir, c, radius))
                    offer(*t, glm::normalize(origin + dir * *t - c));
            const Vec3 axis = s.b - s.a;
            const float len = glm::length(axis);
            if (len <= 0)
                break;
            // The side: a ray against the infinite cylinder, kept between the ends.
            const Vec3 u = axis / len, m = origin - s.a;
            // Dropping the parts along the axis leaves a circle problem in the plane across it; dd
            // is then no longer unit length, hence the a in the quadratic.
            const Vec3 dd = dir - u * Dot(dir, u), mm = m - u * Dot(m, u);
            const float a = Dot(dd, dd), b = Dot(mm, dd), c = Dot(mm, mm) - radius * radius;
            const float disc = b * b - a * c;
            // A ray parallel to the axis can enter only through an end sphere, already offered
            // above.
            if (a <= 1e-12f || disc < 0)
                break;
            const float t = (-b - std::sqrt(disc)) / a;
            const float along = Dot(m + dir * t, u);
            // Beyond the ends the surface belongs to the end spheres. A negative t also covers an
            // origin within the infinite cylinder but past an end.
            if (t >= 0 && along >= 0 && along <= len)
                offer(t, glm::normalize(mm + dd * t));
            break;
        }
    }
    return best;
}

}  // namespace cf
