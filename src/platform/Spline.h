#pragma once
#include <vector>

#include "platform/Component.h"
#include "platform/Types.h"

namespace cf {

template <class T>
class Fields;

// A point on a spline and the unit direction of travel there (zero where the curve has no
// direction: fewer than two distinct points).
struct SplineSample {
    Vec3 position = Vec3(0);
    Vec3 tangent = Vec3(0);
};

// A smooth curve through its control points (centripetal Catmull-Rom, so uneven spacing makes
// no loops or cusps), measured by distance along it. The points are local to the object, so a
// placed level carries its paths along; evaluation answers in world space, in world units.
class Spline : public Component {
  public:
    std::vector<Vec3> points;

    // The point at this distance from the first control point, clamped to [0, Length()].
    SplineSample Evaluate(float distance) const;
    float Length() const;

    static void Describe(Fields<Spline>& f);

  private:
    // One piece between two control points in cubic Hermite form over u in [0, 1].
    struct Segment {
        Vec3 p1, p2, m1, m2;
        Vec3 Position(float u) const;
        Vec3 Derivative(float u) const;
    };
    // Rebuilds the curve and its distance table when the points or the object's pose changed.
    void Refresh() const;

    mutable std::vector<Vec3> builtPoints_;
    mutable Vec3 builtFrame_[4] = {};
    mutable bool built_ = false;
    mutable std::vector<Vec3> world_;        // distinct world points
    mutable std::vector<Segment> segments_;  // world_.size() - 1 of them
    mutable std::vector<float> distances_;   // distance at each sample, kSamples per segment
};

}  // namespace cf
