#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Component.h"
#include "platform/Object.h"
#include "platform/Transform.h"

namespace cf {

class Scene;
class Rigidbody;

// A scene object: name, tag, layer, active flag, transform and components.
class GameObject : public Object {
  private:
    // First, in the object's first cache line: the frame and the physics read these of
    // thousands of objects a step.
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool live_ = false;  // false while a spawn is still assembling the object
    bool destroyRequested_ = false;
    // Written by the physics each step: the live body on this object, valid while the stamp
    // is that step's.
    std::uint64_t physicsStamp_ = 0;
    Rigidbody* physicsBody_ = nullptr;

  public:
    GameObject(Scene& scene, std::string objectName);
    ~GameObject() override;

    std::string name;
    std::string tag = "Untagged";
    int layer = 0;

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Scene& scene() const { return scene_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool value);
    bool CompareTag(const std::string& t) const { return tag == t; }
    bool destroyRequested() const { return destroyRequested_; }

    // The answer is kept per type until a component comes or goes: the renderer and the
    // contacts ask every object for the same few types every frame, and the cast through the
    // type hierarchy was the larger part of that. Each type asked for gets a slot the first
    // time any object asks, so the types asked most, from the first frames on, stay near the
    // front and an answer is one index away.
    template <class T>
    T* GetComponent() const {
        static const size_t slot = NextLookupSlot();
        if (slot < lookups_.size() && lookups_[slot] != UnknownLookup())
            return static_cast<T*>(lookups_[slot]);
        T* found = nullptr;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyRequested()) {
                found = t;
                break;
            }
        if (slot >= lookups_.size())
            lookups_.resize(slot + 1, UnknownLookup());
        lookups_[slot] = found;
        return found;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyRequested())
                out.push_back(t);
        return out;
    }
    // Depth first, this object first; inactive objects only with includeInactive.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) {
        if (!includeInactive && !activeInHierarchy_)
            return nullptr;
        if (auto* t = GetComponent<T>())
            return t;
        for (Transform* c : transform_.children())
            if (auto* t = c->gameObject().GetComponentInChildren<T>(includeInactive))
                return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) {
        std::vector<T*> out;
        CollectInChildren(out, includeInactive);
        return out;
    }

    template <class T>
    T* AddComponent() {
        auto c = std::make_unique<T>();
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    Component* Attach(std::unique_ptr<Component> component);
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    // The behaviours among the components, in the same order: contacts reach them for every
    // report without touching the other components.
    const std::vector<Behaviour*>& behaviours() const { return behaviours_; }

    // Called by Transform after a re-parent, to refresh the active state under the new parent.
    void OnParentChanged();
    // A number never given before, each time this object or anything under it comes, goes,
    // changes parent or gains or loses a component: the renderer keeps what it found under an
    // object until then.
    std::uint64_t treeVersion() const { return treeVersion_; }

  private:
    friend class Scene;
    friend class PhysicsWorld;
    static size_t NextLookupSlot();
    // Marks a slot whose type has not been asked for on this object since its components
    // last changed.
    static void* UnknownLookup() {
        static char mark = 0;
        return &mark;
    }
    // A component was attached or is being destroyed.
    void ForgetLookups() { lookups_.clear(); }
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) {
        if (!includeInactive && !activeInHierarchy_)
            return;
        for (auto* t : GetComponents<T>())
            out.push_back(t);
        for (Transform* c : transform_.children())
            c->gameObject().CollectInChildren(out, includeInactive);
    }

    Scene& scene_;
    std::uint64_t treeVersion_ = 0;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
    std::vector<Behaviour*> behaviours_;
    mutable std::vector<void*> lookups_;  // by type slot: GetComponent's answer
    bool componentsGone_ = false;         // listed by the scene for a component destroyed
    size_t sceneIndex_ = 0;               // where the scene's object list holds it
};

inline Transform& Component::transform() const {
    return owner_->transform();
}

inline bool Component::isActiveAndEnabled() const {
    return enabled_ && !destroyRequested_ && owner_ && owner_->activeInHierarchy() &&
           !owner_->destroyRequested();
}

}  // namespace cf
