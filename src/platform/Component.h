#pragma once
#include <string>
#include <vector>

#include "platform/Object.h"

namespace cf {

class GameObject;
class Transform;
class ComponentType;
class Behaviour;

// Anything attached to a scene object. Behaviours add the lifecycle calls.
class Component : public Object {
  public:
    ~Component() override = default;

    GameObject& gameObject() const { return *owner_; }
    inline Transform& transform() const;  // defined with GameObject, as below
    const std::string& tag() const;
    bool CompareTag(const std::string& t) const { return tag() == t; }

    bool enabled() const { return enabled_; }
    virtual void SetEnabled(bool value) { enabled_ = value; }
    // Enabled, not being destroyed, and on an object active in the hierarchy. Defined with
    // GameObject: the physics and the frame loop ask it of thousands of components a step.
    inline bool isActiveAndEnabled() const;

    // The registered type of this component: its data name and its declared fields.
    const ComponentType* type() const { return type_; }
    std::string TypeName() const;

    bool destroyRequested() const { return destroyRequested_; }

    // The behaviour this is, if it is one: contacts and the lifecycle ask for every component of
    // every object each frame, and a cast through the type hierarchy costs too much there.
    virtual Behaviour* AsBehaviour() { return nullptr; }
    // Names callable without an argument (CallMethod), so the validator can check bindings.
    virtual std::vector<std::string> MethodNames() const { return {}; }

  protected:
    Component() = default;
    bool enabled_ = true;

  private:
    friend class GameObject;
    friend class Scene;
    GameObject* owner_ = nullptr;
    const ComponentType* type_ = nullptr;
    bool destroyRequested_ = false;
};

}  // namespace cf
