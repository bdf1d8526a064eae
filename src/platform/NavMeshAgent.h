#pragma once
#include "platform/Behaviour.h"
#include "platform/EnumNames.h"
#include "platform/Types.h"

namespace cf {

template <class T>
class Fields;

enum class ObstacleAvoidanceType {
    NoObstacleAvoidance,
    LowQualityObstacleAvoidance,
    MedQualityObstacleAvoidance,
    GoodQualityObstacleAvoidance,
    HighQualityObstacleAvoidance
};
template <>
struct EnumNames<ObstacleAvoidanceType> {
    static constexpr std::array<std::string_view, 5> names{
        "NoObstacleAvoidance", "LowQualityObstacleAvoidance", "MedQualityObstacleAvoidance",
        "GoodQualityObstacleAvoidance", "HighQualityObstacleAvoidance"};
};

// A navigation agent: walks its object towards a destination at its speed, turning to face
// where it goes, and stops within the stopping distance. Without a navigation mesh the path is
// the straight line.
class NavMeshAgent : public Behaviour {
  public:
    float speed = 3.5f;
    float angularSpeed = 720;  // degrees per second
    float stoppingDistance = 0;
    float radius = 0.5f;
    ObstacleAvoidanceType obstacleAvoidanceType =
        ObstacleAvoidanceType::HighQualityObstacleAvoidance;
    bool isStopped = false;

    bool SetDestination(const Vec3& target);
    Vec3 destination() const { return destination_; }
    bool hasPath() const { return hasPath_; }
    bool pathPending() const { return false; }
    float remainingDistance() const;
    void ResetPath() { hasPath_ = false; }
    // Moves by an offset this frame, outside the path.
    void Move(const Vec3& offset);
    void Warp(const Vec3& position);

    void Update() override;
    static void Describe(Fields<NavMeshAgent>& f);

  private:
    Vec3 destination_ = Vec3(0);
    bool hasPath_ = false;
};

}  // namespace cf
