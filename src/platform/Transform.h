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

    // Writing a local value that really changes (bit for bit) makes this transform's world pose
    // and its children's stale; writing the same value changes nothing.
    const Vec3& localPosition() const { return localPosition_; }
    void SetLocalPosition(const Vec3& value);
    const Quat& localRotation() const { return localRotation_; }
    void SetLocalRotation(const Quat& value);
    const Vec3& localScale() const { return localScale_; }
    void SetLocalScale(const Vec3& value);

    // Changes whenever the world pose may have: a local value of this transform or of a parent
    // written with a new value, or a new parent. Who keeps something made from the pose (the
    // physics its colliders' placement) makes it again only when this differs.
    std::uint64_t version() const {
        if (stale_)
            Validate();
        return version_;
    }

    // Inline: the physics and the game read thousands of poses a step, most of them kept.
    Vec3 position() const {
        if (!parent_)
            return localPosition_;
        if (stale_)
            Validate();
        return worldPosition_;
    }
    void SetPosition(const Vec3& world);
    Quat rotation() const {
        if (!parent_)
            return localRotation_;
        if (stale_)
            Validate();
        return worldRotation_;
    }
    void SetRotation(const Quat& world);
    Vec3 localEulerAngles() const;
    void SetLocalEulerAngles(const Vec3& degrees);
    Vec3 eulerAngles() const;
    void SetEulerAngles(const Vec3& degrees);
    Vec3 lossyScale() const {
        if (!parent_)
            return localScale_;
        if (stale_)
            Validate();
        return worldScale_;
    }

    Vec3 forward() const;
    Vec3 right() const;
    Vec3 up() const;

    Vec3 TransformPoint(const Vec3& local) const;
    Vec3 InverseTransformPoint(const Vec3& world) const;
    Vec3 TransformDirection(const Vec3& local) const;

  private:
    void Detach();
    // Brings a stale kept world pose up to date with the local values and the parent's pose.
    void Validate() const;
    // Marks this transform's kept pose and every kept pose under it stale.
    void MakeStale();

    GameObject& owner_;
    Transform* parent_ = nullptr;
    // Read with every pose, so beside the parent.
    mutable std::uint64_t version_ = 0;  // counts the makings of the kept world pose
    mutable bool stale_ = true;
    std::vector<Transform*> children_;
    Vec3 localPosition_ = Vec3(0);
    Quat localRotation_ = Quat(1, 0, 0, 0);
    Vec3 localScale_ = Vec3(1);
    // The world pose is read all the time (physics reads every collider each step, the game its
    // actors), and making it costs a walk up the parents, so it is kept. Every write that could
    // change it marks it and the poses under it stale; a stale pose's parents are stale too or
    // up to date, so a write stops at the first child already stale and a read of an up-to-date
    // pose tests one flag.
    mutable Vec3 worldPosition_ = Vec3(0);
    mutable Quat worldRotation_ = Quat(1, 0, 0, 0);
    mutable Vec3 worldScale_ = Vec3(1);
};

}  // namespace cf
