/*
 * Forwards ray casts and settings to the physics world of whichever engine is current at the call.
 * Nothing is kept here, so a setting changes that one world only.
 */
#include "platform/physics/Physics.h"

#include "platform/Engine.h"
#include "platform/physics/PhysicsWorld.h"

namespace cf {

std::optional<RaycastHit> Physics::Raycast(const Vec3& origin, const Vec3& direction,
                                           float maxDistance, int layerMask,
                                           TriggerQuery triggers) {
    PhysicsWorld& w = Engine::Current().physics;
    // Ignore gives false whatever the world's setting is.
    const bool hitTriggers = triggers == TriggerQuery::UseGlobal
                                 ? w.queriesHitTriggers
                                 : triggers == TriggerQuery::Collide;
    // The world normalizes the direction: (0, 0, 2) with maxDistance 5 reaches 5 units, not 10. A
    // zero direction or a maxDistance of 0 hits nothing.
    return w.Raycast(origin, direction, maxDistance, layerMask, hitTriggers);
}

std::optional<RaycastHit> Physics::Raycast(const Ray& ray, float maxDistance, int layerMask,
                                           TriggerQuery triggers) {
    return Raycast(ray.origin, ray.direction, maxDistance, layerMask, triggers);
}

bool Physics::queriesHitTriggers() {
    return Engine::Current().physics.queriesHitTriggers;
}

void Physics::SetQueriesHitTriggers(bool value) {
    Engine::Current().physics.queriesHitTriggers = value;
}

Vec3 Physics::gravity() {
    return Engine::Current().physics.gravity();
}

void Physics::SetGravity(const Vec3& g) {
    Engine::Current().physics.SetGravity(g);
}

}  // namespace cf
