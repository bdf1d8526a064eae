/*
 * Steers one agent in either of two ways. With a navigation system, requests for a destination,
 * move, warp or reset are handed to it; without one, they change the agent's own fields or
 * transform directly. Update is the straight-line walker and steps aside as soon as the agent has
 * a surface. Both ways share destination_, hasPath_ and velocity_, which the navigation system can
 * reach as a friend.
 */
#include "platform/NavMeshAgent.h"

#include <algorithm>
#include <cmath>

#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Math3D.h"
#include "platform/Time.h"
#include "platform/nav/NavSystem.h"

namespace cf {

NavMeshAgent::NavMeshAgent() {
    // An agent built with no current engine keeps a null system_, which is why the other methods
    // test it before use.
    if (Engine::HasCurrent())
        Engine::Current().navigation.system().Add(*this);
}

NavMeshAgent::~NavMeshAgent() {
    if (system_)
        system_->Remove(*this);
}

void NavMeshAgent::OnEnable() {
    if (system_)
        system_->AgentEnabled(*this);
}

void NavMeshAgent::OnDisable() {
    if (system_)
        system_->AgentDisabled(*this);
}

bool NavMeshAgent::SetDestination(const Vec3& target) {
    if (!isActiveAndEnabled())
        return false;
    if (system_)
        return system_->SetDestination(*this, target);
    // With no mesh to search there is nothing that can fail, so the target is accepted as it is.
    destination_ = target;
    hasPath_ = true;
    return true;
}

bool NavMeshAgent::pathPending() const {
    // No system and a system with no state for this agent both end as an empty optional, read as
    // not pending.
    const auto state = system_ ? system_->State(*this) : std::nullopt;
    return state && hasPath_ && state->pending;
}

Vec3 NavMeshAgent::pathEndPosition() const {
    if (!hasPath_)
        return transform().position();
    const auto state = system_ ? system_->State(*this) : std::nullopt;
    return state && state->hasTarget ? state->pathEnd : destination_;
}

float NavMeshAgent::remainingDistance() const {
    if (!hasPath_)
        return 0;
    if (system_)
        if (const auto left = system_->RemainingDistance(*this))
            return *left;
    // Off a mesh, or while the path is searched: as the crow flies.
    const Vec3 d = destination_ - transform().position();
    return std::sqrt(d.x * d.x + d.z * d.z);
}

void NavMeshAgent::ResetPath() {
    if (system_)
        system_->ResetPath(*this);
    hasPath_ = false;
}

void NavMeshAgent::Move(const Vec3& offset) {
    if (!isActiveAndEnabled())
        return;
    if (system_) {
        system_->Move(*this, offset);
        return;
    }
    transform().SetPosition(transform().position() + offset);
}

void NavMeshAgent::Warp(const Vec3& position) {
    if (system_) {
        system_->Warp(*this, position);
        return;
    }
    transform().SetPosition(position);
    hasPath_ = false;
}

void NavMeshAgent::Face(const Vec3& dir, float dt) {
    Transform& t = transform();
    const Quat goal = math::LookRotation(dir);
    const Quat cur = t.rotation();
    // The absolute value treats a quaternion and its negation as the same rotation, giving the
    // shorter turn. The cap at 1 keeps rounding from pushing acos out of its domain, which would
    // give NaN.
    const float angle =
        glm::degrees(2.0f * std::acos(std::min(1.0f, std::fabs(glm::dot(cur, goal)))));
    const float maxTurn = angularSpeed * dt;
    // Turns by at most maxTurn: at 720 degrees per second and dt 1/60 that is 12, so a 90 degree
    // turn blends 12/90 of the way. The tiny-angle test also avoids dividing by zero.
    t.SetRotation(angle <= maxTurn || angle < 1e-3f ? goal
                                                    : math::Nlerp(cur, goal, maxTurn / angle));
}

// The straight line; on a mesh the navigation step moves the agent instead.
void NavMeshAgent::Update() {
    if (surface_)
        return;
    // Cleared before the early returns, so an agent that is held, arrived or without a path
    // reports no velocity.
    velocity_ = Vec3(0);
    if (!hasPath_ || isStopped)
        return;
    const float dt = Time::deltaTime();
    if (dt <= 0)
        return;
    Transform& t = transform();
    const Vec3 pos = t.position();
    Vec3 to = destination_ - pos;
    to.y = 0;
    const float dist = std::sqrt(to.x * to.x + to.z * to.z);
    // The 1e-4 floor keeps the division by dist below away from zero when stoppingDistance is 0.
    if (dist <= std::max(stoppingDistance, 1e-4f))
        return;
    const Vec3 dir = to / dist;
    // Never steps past the stopping ring: speed 3.5 and dt 0.1 allow 0.35, but at distance 2 with
    // stoppingDistance 1.8 the step is 0.2.
    const float step = std::min(speed * dt, dist - std::min(stoppingDistance, dist));
    t.SetPosition(Vec3(pos.x + dir.x * step, pos.y, pos.z + dir.z * step));
    written_ = t.position();
    // Uses the step really taken, so the shortened last one reports a lower speed than `speed`.
    velocity_ = dir * (step / dt);
    Face(dir, dt);
}

void NavMeshAgent::Describe(Fields<NavMeshAgent>& f) {
    f.Field("enabled", static_cast<bool NavMeshAgent::*>(&NavMeshAgent::enabled_),
            "Whether the agent moves its object; a disabled one leaves it alone.")
        .Field("speed", &NavMeshAgent::speed, "Walking speed, units per second.")
        .Field("angularSpeed", &NavMeshAgent::angularSpeed, "Turning speed, degrees per second.")
        .Field("stoppingDistance", &NavMeshAgent::stoppingDistance,
               "Stops this close to the destination.")
        .Field("radius", &NavMeshAgent::radius, "Radius used to keep agents apart.")
        .Field("height", &NavMeshAgent::height, "Height of the agent, for other agents.")
        .Field("obstacleAvoidanceType", &NavMeshAgent::obstacleAvoidanceType,
               "Quality of obstacle avoidance; none also means no keeping apart.")
        .Field("isStopped", &NavMeshAgent::isStopped, "Holds the agent where it stands.");
}

}  // namespace cf
