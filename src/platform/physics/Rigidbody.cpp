/*
 * Ties a body to the physics world of the engine current at its construction, and turns pushes
 * into motion. AddForce either changes velocity_ at once or adds to pendingAcceleration_, which
 * waits for the world's next step. Describe registers the settings and the linear velocity under
 * text names.
 */
#include "platform/physics/Rigidbody.h"

#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/physics/PhysicsWorld.h"

namespace cf {

Rigidbody::Rigidbody() {
    // With no current engine, world_ stays null and the body is never registered.
    if (Engine::HasCurrent()) {
        world_ = &Engine::Current().physics;
        world_->Add(*this);
    }
}

Rigidbody::~Rigidbody() {
    // Uses the world saved at construction, whichever engine is current now.
    if (world_)
        world_->Remove(*this);
}

void Rigidbody::AddForce(const Vec3& force, ForceMode mode) {
    if (isKinematic)
        return;
    // Mass of zero or less gives 0, so Force and Impulse then add nothing. With mass 2, a force of
    // 10 adds 5.
    const float invMass = mass > 0 ? 1 / mass : 0;
    switch (mode) {
        case ForceMode::Force:
            pendingAcceleration_ += force * invMass;
            break;
        case ForceMode::Acceleration:
            pendingAcceleration_ += force;
            break;
        case ForceMode::Impulse:
            velocity_ += force * invMass;
            break;
        case ForceMode::VelocityChange:
            velocity_ += force;
            break;
    }
}

// The quoted names are independent of the members, so renaming a member leaves them unchanged.
void Rigidbody::Describe(Fields<Rigidbody>& f) {
    f.Field("isKinematic", &Rigidbody::isKinematic,
            "Moved only by its transform, not by gravity, forces or collisions.")
        .Field("detectCollisions", &Rigidbody::detectCollisions,
               "Whether its colliders collide and report contacts.")
        .Field("useGravity", &Rigidbody::useGravity, "Whether gravity pulls the body.")
        .Field("freezeRotation", &Rigidbody::freezeRotation,
               "Keeps the rotation; collisions only move the body.")
        .Field("mass", &Rigidbody::mass, "Mass in kilograms.")
        .Field("drag", &Rigidbody::drag, "Linear damping, 0 for none.")
        .Field("angularDrag", &Rigidbody::angularDrag, "Angular damping, 0 for none.")
        .State("velocity", &Rigidbody::velocity_, "Linear velocity, metres per second.");
}

}  // namespace cf
