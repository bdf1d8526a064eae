#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Types.h"

namespace cf {

class GameObject;

// Position, rotation and scale of a scene object relative to its parent.
class Transform {
  public:
    explicit Transform(GameObject& owner) : owner_(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return owner_; }
    Transform* parent() const { return parent_; }
    const std::vector<Transform*>& children() const { return children_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int i) const { return children_.at(static_cast<size_t>(i)); }
    Transform* Find(const std::string& path) const;
    Transform* root();
    bool IsChildOf(const Transform& other) const;

    // Moves under a new parent (nullptr: the scene root). With worldPositionStays the world pose
    // is kept and the local values change; otherwise the local values are kept.
    void SetParent(Transform* newParent, bool worldPositionStays = true);

    Vec3 localPosition = Vec3(0);
    Quat localRotation = Quat(1, 0, 0, 0);
    Vec3 localScale = Vec3(1);

    Vec3 position() const;
    void SetPosition(const Vec3& world);
    Quat rotation() const;
    void SetRotation(const Quat& world);
    Vec3 localEulerAngles() const;
    void SetLocalEulerAngles(const Vec3& degrees);
    Vec3 eulerAngles() const;
    void SetEulerAngles(const Vec3& degrees);
    Vec3 lossyScale() const;

    Vec3 forward() const;
    Vec3 right() const;
    Vec3 up() const;

    Vec3 TransformPoint(const Vec3& local) const;
    Vec3 InverseTransformPoint(const Vec3& world) const;
    Vec3 TransformDirection(const Vec3& local) const;

    // While one lives, no transform is written (the physics' own passes over every collider):
    // each kept world pose is checked against its parents once, not at every read. Scopes
    // may nest; the outermost one counts.
    class ReadScope {
      public:
        ReadScope();
        ~ReadScope();
        ReadScope(const ReadScope&) = delete;
        ReadScope& operator=(const ReadScope&) = delete;

      private:
        bool outer_;
    };

  private:
    void Detach();
    // Brings the kept world pose up to date with the local values and the parent's pose.
    void Validate() const;

    GameObject& owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    // The world pose is read all the time (physics reads every collider each step, the game its
    // actors), and making it costs a walk up the parents. It is kept with the local values it
    // was made from and the parent's pose version, so a change to any of them, however it was
    // written, makes it again; reading it checks those up the parents but computes nothing.
    mutable Vec3 worldPosition_ = Vec3(0);
    mutable Quat worldRotation_ = Quat(1, 0, 0, 0);
    mutable Vec3 worldScale_ = Vec3(1);
    mutable Vec3 seenPosition_ = Vec3(0);
    mutable Quat seenRotation_ = Quat(1, 0, 0, 0);
    mutable Vec3 seenScale_ = Vec3(1);
    mutable std::uint64_t seenParentVersion_ = 0;
    mutable std::uint64_t version_ = 0;    // counts the changes of the kept world pose
    mutable std::uint64_t checkedIn_ = 0;  // the read scope that last checked it
    mutable bool valid_ = false;
};

}  // namespace cf
