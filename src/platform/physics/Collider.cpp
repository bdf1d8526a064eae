/*
 * Enrolls each collider in the current engine's physics world for its lifetime and finds the body
 * it belongs to.
 */
#include "platform/physics/Collider.h"

#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace cf {

Collider::Collider() {
    if (Engine::HasCurrent()) {
        world_ = &Engine::Current().physics;
        world_->Add(*this);
    }
}

Collider::~Collider() {
    if (world_)
        world_->Remove(*this);
}

void Collider::SetEnabled(bool value) {
    // ContactTracker compares generations, so even off and on again between two steps makes a new
    // contact.
    if (enabled_ && !value)
        ++generation_;
    Component::SetEnabled(value);
}

Rigidbody* Collider::attachedRigidbody() const {
    for (const Transform* t = &transform(); t; t = t->parent())
        if (auto* rb = t->gameObject().GetComponent<Rigidbody>())
            return rb;
    return nullptr;
}

}  // namespace cf
