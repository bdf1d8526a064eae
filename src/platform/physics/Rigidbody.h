#pragma once
#include <cstdint>

#include "platform/Component.h"
#include "platform/EnumNames.h"
#include "platform/Types.h"

namespace cf {

template <class T>
class Fields;
class PhysicsWorld;

// How AddForce changes a body's velocity.
enum class ForceMode {
    Force,          // newtons, spread over the next step (mass counts)
    Acceleration,   // metres per second squared over the next step (mass ignored)
    Impulse,        // newton seconds, at once (mass counts)
    VelocityChange  // metres per second, at once (mass ignored)
};
template <>
struct EnumNames<ForceMode> {
    static constexpr std::array<std::string_view, 4> names{"Force", "Acceleration", "Impulse",
                                                           "VelocityChange"};
};

// Makes its object a body. A kinematic body follows its transform; a dynamic one is moved by
// gravity, forces and collisions with solid colliders, and its pose is written to the
// transform after each step. The body's shape is the solid colliders on its own object.
class Rigidbody : public Component {
  public:
    Rigidbody();
    ~Rigidbody() override;

    bool isKinematic = false;
    bool detectCollisions = true;  // false: its colliders neither collide nor report contacts
    bool useGravity = true;
    bool freezeRotation = false;
    float mass = 1;
    float drag = 0;
    float angularDrag = 0.05f;

    Vec3 velocity() const { return velocity_; }
    void SetVelocity(const Vec3& v) { velocity_ = v; }
    Vec3 angularVelocity() const { return angularVelocity_; }  // radians per second
    void SetAngularVelocity(const Vec3& w) { angularVelocity_ = w; }
    // Ignored while kinematic, as such a body is moved only by its transform.
    void AddForce(const Vec3& force, ForceMode mode = ForceMode::Force);

    static void Describe(Fields<Rigidbody>& f);

  private:
    friend class PhysicsWorld;
    PhysicsWorld* world_ = nullptr;
    std::uint64_t serial_ = 0;
    Vec3 velocity_ = Vec3(0);
    Vec3 angularVelocity_ = Vec3(0);
    Vec3 pendingAcceleration_ = Vec3(0);  // Force and Acceleration, applied by the next step
};

}  // namespace cf
