#include "platform/NavMeshAgent.h"

#include <algorithm>
#include <cmath>

#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/Math3D.h"
#include "platform/Time.h"

namespace cf {

bool NavMeshAgent::SetDestination(const Vec3& target) {
    if (!isActiveAndEnabled())
        return false;
    destination_ = target;
    hasPath_ = true;
    return true;
}

float NavMeshAgent::remainingDistance() const {
    if (!hasPath_)
        return 0;
    const Vec3 d = destination_ - transform().position();
    return std::sqrt(d.x * d.x + d.z * d.z);
}

void NavMeshAgent::Move(const Vec3& offset) {
    if (!isActiveAndEnabled())
        return;
    transform().SetPosition(transform().position() + offset);
}

void NavMeshAgent::Warp(const Vec3& position) {
    transform().SetPosition(position);
    hasPath_ = false;
}

void NavMeshAgent::Update() {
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
    if (dist <= std::max(stoppingDistance, 1e-4f))
        return;
    const Vec3 dir = to / dist;
    const float step = std::min(speed * dt, dist - std::min(stoppingDistance, dist));
    t.SetPosition(Vec3(pos.x + dir.x * step, pos.y, pos.z + dir.z * step));
    // Turn towards the walking direction at the angular speed.
    const Quat goal = math::LookRotation(dir);
    const Quat cur = t.rotation();
    const float angle =
        glm::degrees(2.0f * std::acos(std::min(1.0f, std::fabs(glm::dot(cur, goal)))));
    const float maxTurn = angularSpeed * dt;
    t.SetRotation(angle <= maxTurn || angle < 1e-3f ? goal
                                                    : math::Nlerp(cur, goal, maxTurn / angle));
}

void NavMeshAgent::Describe(Fields<NavMeshAgent>& f) {
    f.Field("speed", &NavMeshAgent::speed, "Walking speed, units per second.")
        .Field("angularSpeed", &NavMeshAgent::angularSpeed, "Turning speed, degrees per second.")
        .Field("stoppingDistance", &NavMeshAgent::stoppingDistance,
               "Stops this close to the destination.")
        .Field("radius", &NavMeshAgent::radius, "Radius used to keep agents apart.")
        .Field("obstacleAvoidanceType", &NavMeshAgent::obstacleAvoidanceType,
               "Quality of obstacle avoidance.")
        .Field("isStopped", &NavMeshAgent::isStopped, "Holds the agent where it stands.");
}

}  // namespace cf
