/*
 * Moves a spectator between the spawner and its point and keeps its run animation and facing in
 * step. MoveToTarget gives the agent a destination and restarts MoveAnimation, a watch that checks
 * the distance once a frame and publishes arrival in distanceToTarget. DelayMove, the round trip
 * begun by StartMove, waits on that flag, so it relies on the watch running. Awake has to set
 * spawnPosition before a trip begins.
 */
#include "idle/Spectator.h"

#include <glm/geometric.hpp>

#include "core/GameManager.h"
#include "idle/IdleSetting.h"
#include "idle/SpectatorSpawner.h"
#include "idle/SpectatorsPoints.h"
#include "platform/ComponentRegistry.h"
#include "platform/Random.h"

namespace cf {

namespace {
constexpr float kFirstLookSeconds = 0.1f;
// Compared with <=, so a path end 0.5 away counts as arrived and one 0.6 away does not.
constexpr float kArrivedDistance = 0.5f;
constexpr int kMaxPauseSeconds = 2;  // exclusive: a pause of 0 or 1 s
}  // namespace

Spectator::Spectator() {
    RegisterMethod("StartMove", [this] { StartMove(); });
    RegisterMethod("MoveToSpawnPosition", [this] { MoveToSpawnPosition(); });
}

void Spectator::Awake() {
    GameManager* gm = GameManager::Instance();
    const IdleSetting* park = gm ? gm->IdleSetting.get() : nullptr;
    // The spawner puts its spectators where it stands; one made elsewhere goes back where it
    // was made.
    spawnPosition = park && park->SpectatorSpawner ? park->SpectatorSpawner->transform().position()
                                                   : transform().position();
}

void Spectator::Start() {
    if (_agent)
        _agent->speed = moveSpeed;
}

// With no free point left, currentPoint becomes null and no walk starts.
void Spectator::SetSpectatorsPoints(SpectatorsPoints& spectatorsPoints) {
    currentSpectatorsPointers = &spectatorsPoints;
    currentPoint = spectatorsPoints.GetPoint();
    if (currentPoint)
        MoveToTarget(currentPoint->transform().position());
}

// Sets the transform directly and starts no watch, so distanceToTarget keeps its value. On a new
// spectator that is false, so if StartMove is its first walk, it waits for arrival at the spawner.
void Spectator::SetPointsInSpawnBot(SpectatorsPoints& spectatorsPoints) {
    currentSpectatorsPointers = &spectatorsPoints;
    currentPoint = spectatorsPoints.GetPoint();
    if (!currentPoint)
        return;
    transform().SetPosition(currentPoint->transform().position());
    transform().SetRotation(currentPoint->transform().rotation());
}

void Spectator::MoveToTarget(const Vec3& position) {
    if (_agent && _agent->enabled())
        _agent->SetDestination(position);
    ActiveMoveAnimation();
}

// Stops the old watch first, so two of them never drive the flag and the animator together.
void Spectator::ActiveMoveAnimation() {
    if (moveAnimationCoroutine)
        StopCoroutine(moveAnimationCoroutine);
    moveAnimationCoroutine = StartCoroutine(MoveAnimation());
}

void Spectator::StartMove() {
    // A walk that was cut short (its object hidden) no longer runs and does not block the next.
    if (delayCoroutine.IsRunning())
        return;
    delayCoroutine = StartCoroutine(DelayMove());
}

void Spectator::MoveToSpawnPosition() {
    MoveToTarget(spawnPosition);
}

Routine Spectator::MoveAnimation() {
    // Gives the agent time to take up the new destination; an immediate look could still measure
    // against the end of the previous path.
    co_await WaitSeconds{kFirstLookSeconds};
    // Has no exit of its own: it goes on watching after arrival until the next walk replaces it.
    for (;;) {
        // Without an agent it stands where its path ends.
        const Vec3 here = transform().position();
        const Vec3 end = _agent ? _agent->pathEndPosition() : here;
        const bool arrived = glm::length(end - here) <= kArrivedDistance;
        distanceToTarget = arrived;
        if (animator)
            animator->SetBool("Run", !arrived);
        // Also at the spawner: it keeps its point's facing.
        if (arrived && currentPoint)
            transform().SetRotation(currentPoint->transform().rotation());
        co_await NextFrame{};
    }
}

Routine Spectator::DelayMove() {
    MoveToTarget(spawnPosition);
    // Avoidance is off on the way out and during the pause, and comes back on for the return.
    if (_agent)
        _agent->obstacleAvoidanceType = ObstacleAvoidanceType::NoObstacleAvoidance;
    // The flag still tells the last walk: one that had arrived goes on at once.
    if (!distanceToTarget)
        co_await WaitUntil{[this] { return distanceToTarget; }};
    co_await WaitSeconds{static_cast<double>(Random::Range(0, kMaxPauseSeconds))};
    if (_agent)
        _agent->obstacleAvoidanceType = ObstacleAvoidanceType::LowQualityObstacleAvoidance;
    // The point is not given back for the trip, so the spectator returns to it without asking the
    // station again.
    if (currentPoint)
        MoveToTarget(currentPoint->transform().position());
    // The walk back is only starting here, so a StartMove that comes during it is accepted and
    // turns the spectator round.
    delayCoroutine = RoutineHandle();
}

void Spectator::Describe(Fields<Spectator>& f) {
    f.Field("animator", &Spectator::animator, "The figure's animator, with the bool Run.")
        .Required()
        .Field("moveSpeed", &Spectator::moveSpeed, "Walking speed given to the agent.")
        .Field("_agent", &Spectator::_agent, "Walks the spectator on the park's surface.")
        .Required()
        .State("currentSpectatorsPointers", &Spectator::currentSpectatorsPointers,
               "The station whose point it holds.")
        .State("currentPoint", &Spectator::currentPoint, "Its own point.")
        .State("spawnPosition", &Spectator::spawnPosition, "Where the spawner stands.")
        .State("distanceToTarget", &Spectator::distanceToTarget,
               "Within 0.5 of the end of its path.")
        .State("moveAnimationCoroutine", &Spectator::moveAnimationCoroutine,
               "The running walk watch.")
        .State("delayCoroutine", &Spectator::delayCoroutine, "The running walk out and back.");
}

}  // namespace cf
