/*
 * Drives a trap's moving part and breaks walls the crowd runs into. Start launches one routine for
 * each motion flag that is set; they all write to the same mainObj, and each ends once that part
 * is gone. The flags are read only there, so switching one later starts or stops nothing. Breaking
 * is separate from motion: a trigger touch by a crowd bot replaces a breakable wall with its
 * shattered template.
 */
#include "runner/Trap.h"

#include <cmath>

#include "persistence/GameData.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/Math3D.h"
#include "platform/Template.h"
#include "platform/Time.h"
#include "platform/physics/Collider.h"
#include "presentation/AudioManager.h"
#include "presentation/WorldFeel.h"
#include "runner/TrapMotion.h"

namespace cf {

namespace {
using trap_motion::AngleAxis;

// Lands exactly on the target when the step covers the distance: 1 left with a step of 3 gives the
// target, while 10 left moves 3 closer. The zero test also guards the division below, and a
// negative step, whose square could pass the comparison, moves away instead.
Vec3 MoveTowards(const Vec3& from, const Vec3& to, float maxStep) {
    const Vec3 d = to - from;
    const float sq = math::SqrMagnitude(d);
    if (sq == 0 || (maxStep >= 0 && sq <= maxStep * maxStep))
        return to;
    return from + d / std::sqrt(sq) * maxStep;
}
}  // namespace

void Trap::Start() {
    if (isRotate)
        StartCoroutine(RotateAnimation());
    if (isRotateAngle)
        StartCoroutine(RotateAngleAnimation());
    if (isMove)
        StartCoroutine(MovePointToPoint());
    if (isRotateAround)
        StartCoroutine(RotateArountAnimation());
}

Routine Trap::RotateAnimation() {
    while (mainObj) {
        Transform& t = mainObj->transform();
        t.SetRotation(t.rotation() * AngleAxis(Time::deltaTime() * speedRotate, axisRotate));
        co_await NextFrame{};
    }
}

Vec3 Trap::SwingAngles(float clock) const {
    return trap_motion::SwingAngles(Vec3(angleRotaionX, angleRotaionY, angleRotaionZ),
                                    speedRotateAngle, clock);
}

// The angles come from the clock, not from the last pose, so nothing drifts and traps with equal
// settings swing together whenever they started. Each frame overwrites the local rotation, so a
// spin on the same part does not build up.
Routine Trap::RotateAngleAnimation() {
    while (mainObj) {
        mainObj->transform().SetLocalEulerAngles(SwingAngles(Time::time()));
        co_await NextFrame{};
    }
}

Routine Trap::MovePointToPoint() {
    size_t index = 0;
    while (mainObj) {
        if (!points.empty()) {
            if (index >= points.size())
                index = 0;
            Transform& t = mainObj->transform();
            if (points[index] &&
                glm::length(t.position() - points[index]->transform().position()) <=
                    distanceToPoint) {
                // Past the last point the route goes back to the first: with three points 0, 1, 2,
                // 0, not back through 1. The step below already heads for the new goal in this
                // frame.
                index += 1;
                if (index >= points.size())
                    index = 0;
            }
            // A waypoint destroyed with part of the level holds the part where it is.
            if (points[index])
                t.SetPosition(MoveTowards(t.position(), points[index]->transform().position(),
                                          Time::deltaTime() * speedMove));
        }
        co_await NextFrame{};
    }
}

Routine Trap::RotateArountAnimation() {
    if (mainObj) {
        const Vec3 p = mainObj->transform().localPosition();
        // Done once, before the loop: a part placed on the pivot itself would otherwise have no
        // arm to swing on and would only turn in place.
        mainObj->transform().SetLocalPosition(Vec3(p.x + radius, p.y, p.z));
    }
    while (mainObj) {
        Transform& t = mainObj->transform();
        const Vec3 pivot = transform().position();
        const Quat q = AngleAxis(Time::deltaTime() * speedRotation, axisRotation);
        // The same turn goes to the offset from the pivot and to the part, so the distance stays
        // and the same side keeps facing the trap. Here q stands on the left, which makes the axis
        // a world one, unlike in RotateAnimation.
        t.SetPosition(pivot + q * (t.position() - pivot));
        t.SetRotation(q * t.rotation());
        co_await NextFrame{};
    }
}

void Trap::OnTriggerEnter(Collider& other) {
    if (isCrash)
        return;
    if (!other.CompareTag(GameData::BotPlayer))
        return;
    if (!isWallCrash)
        return;
    // Set before the effects, so another bot touching the wall before it is gone does not break it
    // twice.
    isCrash = true;
    AudioManager::Moment(AudioManager::WallBreak);
    WorldFeel::Shake(WorldFeel::WallBreak);
    Scene& scene = Engine::Current().scene;
    if (const Template* shattered = wallCrashPrefab.get())
        scene.Spawn(*shattered, transform().position(), math::Euler(shattered->root().rotation),
                    transform().parent());
    scene.Destroy(&gameObject());
}

void Trap::Describe(Fields<Trap>& f) {
    f.Field("mainObj", &Trap::mainObj, "The moving part every motion mode drives.")
        .Required()
        .Field("isRotate", &Trap::isRotate, "Continuous rotation.")
        .Field("axisRotate", &Trap::axisRotate, "Rotation axis, in the moving part's own frame.")
        .Field("speedRotate", &Trap::speedRotate, "Rotation speed, degrees per second.")
        .Field("isRotateAngle", &Trap::isRotateAngle, "Swinging between two angles.")
        .Field("angleRotaionX", &Trap::angleRotaionX,
               "Swing amplitude about x, degrees: between minus and plus this.")
        .Field("angleRotaionY", &Trap::angleRotaionY, "Swing amplitude about y, degrees.")
        .Field("angleRotaionZ", &Trap::angleRotaionZ, "Swing amplitude about z, degrees.")
        .Field("speedRotateAngle", &Trap::speedRotateAngle,
               "Swing rate: one swing from end to end takes 1 / this seconds.")
        .Field("isRotateAround", &Trap::isRotateAround, "Orbiting around the trap's origin.")
        .Field("axisRotation", &Trap::axisRotation, "Orbit axis, in world space.")
        .Field("radius", &Trap::radius, "Added to the moving part's local x before the orbit.")
        .Field("speedRotation", &Trap::speedRotation, "Orbit speed, degrees per second.")
        .Field("isMove", &Trap::isMove, "Patrolling between the points.")
        .Field("points", &Trap::points,
               "Patrol waypoints in visiting order; at least one when patrolling.")
        .Field("distanceToPoint", &Trap::distanceToPoint,
               "Arrival radius: within it the next waypoint becomes the goal.")
        .Field("speedMove", &Trap::speedMove, "Patrol speed, units per second.")
        .Field("isWallCrash", &Trap::isWallCrash, "A breakable wall.")
        .Field("wallCrashPrefab", &Trap::wallCrashPrefab,
               "Shattered-wall template spawned when the wall breaks.")
        .State("isCrash", &Trap::isCrash, "The wall has broken.");
}

}  // namespace cf
