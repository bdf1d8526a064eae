#pragma once
#include <cstdint>

#include "platform/Component.h"
#include "platform/Types.h"

namespace cf {

template <class T>
class Fields;
class PhysicsWorld;
class ContactTracker;
class Rigidbody;

// The volume of a collider in its object's local space, before the object's scale.
struct ColliderShape {
    enum class Kind { None, Box, Sphere, Capsule };
    Kind kind = Kind::None;
    Vec3 size = Vec3(0);  // box: full extents
    float radius = 0;     // sphere and capsule
    float height = 0;     // capsule: end to end, along local y
};

// A volume on its object that takes part in contacts and ray casts and, unless it is a trigger,
// stops bodies. Without a Rigidbody it is static and follows its transform when moved. It
// belongs to the physics of the engine current when it is made.
class Collider : public Component {
  public:
    ~Collider() override;

    bool isTrigger = false;
    Vec3 center = Vec3(0);  // local offset of the volume

    // Disabling ends the collider's contacts without an exit; enabled again, it starts new ones.
    void SetEnabled(bool value) override;
    // The Rigidbody on this object or the nearest ancestor that has one.
    Rigidbody* attachedRigidbody() const;
    virtual ColliderShape Shape() const = 0;

  protected:
    Collider();
    // The fields every collider type shares, first in each type's list.
    template <class T>
    static void DescribeCommon(Fields<T>& f);

  private:
    friend class PhysicsWorld;
    friend class ContactTracker;
    PhysicsWorld* world_ = nullptr;
    std::uint64_t serial_ = 0;      // creation order, for a deterministic contact order
    std::uint32_t generation_ = 0;  // bumped by each disabling, so a re-enable is a new contact
};

}  // namespace cf
