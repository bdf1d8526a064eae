#pragma once
#include "platform/Behaviour.h"
#include "platform/EnumNames.h"
#include "platform/Types.h"

namespace cf {

template <class T>
class Fields;
class NavMeshSurface;
class NavSystem;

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
// where it goes, and stops within the stopping distance. Standing on a baked NavMeshSurface it
// follows a path on the mesh among the other agents there (the navigation step moves it after
// the behaviours' Update); elsewhere the path is the straight line.
class NavMeshAgent : public Behaviour {
  public:
    NavMeshAgent();
    ~NavMeshAgent() override;

    float speed = 3.5f;
    float angularSpeed = 720;  // degrees per second
    float stoppingDistance = 0;
    float radius = 0.5f;
    float height = 2;
    ObstacleAvoidanceType obstacleAvoidanceType =
        ObstacleAvoidanceType::HighQualityObstacleAvoidance;
    bool isStopped = false;

    bool SetDestination(const Vec3& target);
    Vec3 destination() const { return destination_; }
    bool hasPath() const { return hasPath_; }
    // Still searching the path on the mesh.
    bool pathPending() const;
    // Where the path ends: the destination, or on a mesh the point nearest it that the path
    // reaches.
    Vec3 pathEndPosition() const;
    float remainingDistance() const;
    void ResetPath();
    // Moves by an offset this frame, outside the path; on a mesh along its surface, stopping at
    // its edge.
    void Move(const Vec3& offset);
    void Warp(const Vec3& position);
    // Walking a baked mesh rather than the straight line.
    bool isOnNavMesh() const { return surface_ != nullptr; }
    Vec3 velocity() const { return velocity_; }

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    static void Describe(Fields<NavMeshAgent>& f);

  private:
    friend class NavSystem;
    void Face(const Vec3& direction, float dt);

    NavSystem* system_ = nullptr;
    NavMeshSurface* surface_ = nullptr;  // the surface whose crowd it is in
    int crowdIndex_ = -1;
    Vec3 written_ = Vec3(0);  // where it last put its object
    bool placed_ = false;     // written_ holds a position
    bool recheck_ = false;    // find its surface again at the next step
    Vec3 velocity_ = Vec3(0);
    Vec3 destination_ = Vec3(0);
    bool hasPath_ = false;
};

}  // namespace cf
