#pragma once
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/Types.h"
#include "platform/physics/RaycastHit.h"

namespace cf {

class Collider;
class Rigidbody;

// The engine's physics: every collider and body of its scene, stepped once per frame in fixed
// substeps. Colliders and bodies enter it when they are created and leave when destroyed; each
// step reads their state (enabled, active, fields) afresh, and their poses only from
// transforms whose version changed since they were placed.
class PhysicsWorld {
  public:
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // One frame's physics: kinematic bodies and colliders take their transforms' poses, dynamic
    // bodies are simulated and written back, then contacts are found and dispatched.
    void Step(float frameTime);

    std::optional<RaycastHit> Raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                      int layerMask, bool hitTriggers);

    Vec3 gravity() const { return gravity_; }
    void SetGravity(const Vec3& g) { gravity_ = g; }
    bool queriesHitTriggers = true;
    // Longest substep; a frame is cut into equal substeps no longer than this, at most
    // maxSubsteps of them, so equal frame times always give the same substeps.
    float maxSubstepTime = 1.0f / 60;
    int maxSubsteps = 8;

    // Pairs of colliders in contact after the last step.
    size_t contactCount() const;
    // How many times a collider's volume was placed again because its transform, shape or
    // filter changed (or it came back): the rest stand where they stood.
    std::uint64_t placements() const;

    // Called by the components' constructors and destructors.
    void Add(Collider& c);
    void Remove(Collider& c);
    void Add(Rigidbody& rb);
    void Remove(Rigidbody& rb);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    Vec3 gravity_ = Vec3(0, -9.81f, 0);
    std::uint64_t nextSerial_ = 1;
};

}  // namespace cf
