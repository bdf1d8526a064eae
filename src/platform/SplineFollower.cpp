/*
 * Each Update advances a distance by speed and game time, asks the spline for the point there and
 * places the object on it. Arriving at the end clears follow and runs the onEnd actions.
 */
#include "platform/SplineFollower.h"

#include <algorithm>

#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/Math3D.h"
#include "platform/Spline.h"

namespace cf {

void SplineFollower::Update() {
    const Spline* s = spline.get();
    const float dt = Time::deltaTime();
    if (!follow || !s || dt <= 0)
        return;
    const float length = s->Length();
    // Being short of the end re-arms the onEnd calls; following again while still at the end does
    // not repeat them.
    if (distance < length)
        reachedEnd_ = false;
    distance = std::clamp(distance + followSpeed * dt, 0.0f, length);

    const SplineSample at = s->Evaluate(distance);
    transform().SetPosition(at.position);
    // A zero tangent gives no direction to face, so the old rotation stays.
    if (at.tangent != Vec3(0))
        transform().SetRotation(math::LookRotation(at.tangent));

    if (distance < length)
        return;
    // Cleared before the calls run, so an onEnd action that sets follow again is not overridden.
    follow = false;
    if (!reachedEnd_) {
        reachedEnd_ = true;
        CallOnEnd();
    }
}

void SplineFollower::CallOnEnd() {
    Button::Run(onEnd, "SplineFollower " + gameObject().name);
}

void SplineFollower::Describe(Fields<SplineFollower>& f) {
    f.Field("spline", &SplineFollower::spline, "The path followed.")
        .Field("followSpeed", &SplineFollower::followSpeed,
               "Units of distance along the path per second of game time.")
        .Field("follow", &SplineFollower::follow, "Moving along the path now.")
        .Field("distance", &SplineFollower::distance, "Distance along the path reached.")
        .Field("onEnd", &SplineFollower::onEnd,
               "Calls on arriving at the end: {\"target\": object, \"component\": type, "
               "\"method\": name}.")
        .State("reachedEnd", &SplineFollower::reachedEnd_, "At the end, its calls made.");
}

}  // namespace cf
