#pragma once
#include "platform/Animator.h"
#include "platform/Behaviour.h"
#include "platform/GameObject.h"
#include "platform/NavMeshAgent.h"
#include "platform/Ref.h"
#include "platform/Routine.h"
#include "platform/Types.h"

namespace cf {

template <class T>
class Fields;
class SpectatorsPoints;

// A walking figure that watches a working station from one of its points: it walks in from
// the park's spectator spawner, runs while far from its path's end and takes its point's
// facing once there.
class Spectator : public Behaviour {
  public:
    Ref<Animator> animator;
    float moveSpeed = 1;
    Ref<NavMeshAgent> _agent;
    Ref<SpectatorsPoints> currentSpectatorsPointers;
    Ref<GameObject> currentPoint;
    Vec3 spawnPosition = Vec3(0);
    bool distanceToTarget = false;
    RoutineHandle moveAnimationCoroutine;
    RoutineHandle delayCoroutine;

    Spectator();

    void Awake() override;
    void Start() override;

    // Takes a point of the station and walks to it.
    void SetSpectatorsPoints(SpectatorsPoints& spectatorsPoints);
    // Takes a point of the station and stands on it at once.
    void SetPointsInSpawnBot(SpectatorsPoints& spectatorsPoints);
    // Walks out to the spawner and back to its point, unless it is already doing so.
    void StartMove();
    // Walks to the spawner and waits there for the next StartMove.
    void MoveToSpawnPosition();

    static void Describe(Fields<Spectator>& f);

  private:
    void MoveToTarget(const Vec3& position);
    void ActiveMoveAnimation();
    Routine MoveAnimation();
    Routine DelayMove();
};

}  // namespace cf
