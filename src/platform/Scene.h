#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Ref.h"

namespace cf {

class Behaviour;
class Engine;
class Template;
class TemplateLibrary;
struct ObjectDesc;

// Resolves references while a spawn applies its fields.
class SpawnContext {
  public:
    virtual ~SpawnContext() = default;
    // An object path relative to scope ("" none, "." the scope root, "A/B", or "#id").
    virtual GameObject* ResolveObject(const std::string& scope, const std::string& ref) = 0;
    virtual const Template* ResolveTemplate(const std::string& path) = 0;
};

// The live objects in the order they were made: a view that passes over the empty slots
// destroyed objects leave until the scene closes them up.
class SceneObjects {
  public:
    using Slot = std::unique_ptr<GameObject>;
    class iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Slot;
        using difference_type = std::ptrdiff_t;
        using pointer = const Slot*;
        using reference = const Slot&;
        iterator() = default;
        iterator(const Slot* at, const Slot* end) : at_(at), end_(end) { Skip(); }
        reference operator*() const { return *at_; }
        pointer operator->() const { return at_; }
        iterator& operator++() {
            ++at_;
            Skip();
            return *this;
        }
        iterator operator++(int) {
            iterator old = *this;
            ++*this;
            return old;
        }
        friend bool operator==(const iterator& a, const iterator& b) { return a.at_ == b.at_; }

      private:
        void Skip() {
            while (at_ != end_ && !*at_)
                ++at_;
        }
        const Slot* at_ = nullptr;
        const Slot* end_ = nullptr;
    };

    SceneObjects(const std::vector<Slot>& slots, size_t holes) : slots_(slots), holes_(holes) {}
    iterator begin() const { return {slots_.data(), slots_.data() + slots_.size()}; }
    iterator end() const { return {slots_.data() + slots_.size(), slots_.data() + slots_.size()}; }
    size_t size() const { return slots_.size() - holes_; }
    bool empty() const { return size() == 0; }

  private:
    const std::vector<Slot>& slots_;
    size_t holes_;
};

// Owns every scene object; runs the lifecycle steps of the frame.
class Scene {
  public:
    explicit Scene(Engine& engine) : engine_(engine) { HierarchyChanged(); }
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // A new live, active object at the root or under parent.
    GameObject* CreateObject(const std::string& name, Transform* parent = nullptr);
    // Spawns a copy of a template; the root at the template's own pose, under parent.
    GameObject* Spawn(const Template& t, Transform* parent = nullptr);
    // As Spawn, with the root placed at a world pose.
    GameObject* Spawn(const Template& t, const Vec3& position, const Quat& rotation,
                      Transform* parent = nullptr);
    // Spawns every root of a template (the scene file); returns them in order.
    std::vector<GameObject*> SpawnAll(const Template& t);

    // Destruction takes effect at the end of the frame, for the whole subtree.
    void Destroy(GameObject* object);
    void Destroy(Component* component);
    void DestroyImmediate(GameObject* object);

    template <class T>
    T* FindFirst() const {
        for (const auto& o : objects_) {
            if (!o || o->destroyRequested_ || !o->activeInHierarchy_)
                continue;
            if (auto* t = o->GetComponent<T>())
                return t;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindAll() const {
        std::vector<T*> out;
        for (const auto& o : objects_)
            if (o && !o->destroyRequested_ && o->activeInHierarchy_)
                for (auto* t : o->GetComponents<T>())
                    out.push_back(t);
        return out;
    }
    GameObject* FindObject(const std::string& name) const;
    // The objects without a parent, in creation order; kept between calls until an object
    // comes, goes or changes parent (the renderer asks every frame).
    std::vector<GameObject*> Roots() const;
    SceneObjects objects() const { return {objects_, objectHoles_}; }
    // Changes whenever an object comes or goes, changes parent, or gains or loses a component,
    // and never repeats across scenes: the renderer keeps its list of what to draw until then.
    std::uint64_t hierarchyVersion() const { return hierarchyVersion_; }

    // Frame steps.
    void RunStarts();
    void RunUpdates();
    void FlushDestroyed();
    void BroadcastPause(bool paused);
    void BroadcastFocus(bool focused);
    void Clear();

    // Called by objects and behaviours when their state changes.
    void RefreshActive(GameObject& object);
    void OnBehaviourEnabledChanged(Behaviour& b, bool enabled);
    void OnComponentAttached(GameObject& object, Component& c);
    void OnParentChanging(GameObject& object);  // before it leaves its parent
    void OnParentChanged(GameObject& object);

    // The engine this scene belongs to: behaviours reach theirs through it, whichever is current.
    Engine& engine() const { return engine_; }
    // Where Instance<T> keeps the scene's singleton of one type (key: one address per type).
    Ref<Component>& InstanceSlot(const void* typeKey) { return instances_[typeKey]; }

    // The spawn's reference resolver; by default the engine's template library.
    void SetTemplateLibrary(const TemplateLibrary* library) { library_ = library; }
    const TemplateLibrary* templateLibrary() const { return library_; }

  private:
    struct Built;
    GameObject* Build(const ObjectDesc& d, Transform* parent, const std::string& path, Built& b);
    void ApplyFields(Built& b);
    void MakeLive(GameObject& o);
    void ActivateBehaviour(Behaviour& b);
    void DisableBehaviour(Behaviour& b);
    void DestroyNow(GameObject& o);
    void Compact();
    void Adopt(std::unique_ptr<GameObject> object);
    void Vacate(Behaviour& b);
    void CloseUp();
    // `touched` and the objects above it get the new version as their tree version.
    void HierarchyChanged(GameObject* touched = nullptr);

    Engine& engine_;
    const TemplateLibrary* library_ = nullptr;
    // Both lists keep their order, which is the order of updates and searches. A destroyed
    // entry leaves an empty slot, so a frame's destructions cost what was destroyed; the slots
    // are closed up once they are half of a list.
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Behaviour*> behaviours_;
    // Beside behaviours_: false once a behaviour's type showed it has no Update, so the frame
    // passes it by without reading it.
    std::vector<bool> updates_;
    size_t objectHoles_ = 0;
    mutable std::vector<GameObject*> roots_;
    mutable bool rootsKnown_ = false;
    std::uint64_t hierarchyVersion_ = 0;
    size_t behaviourHoles_ = 0;
    std::vector<GameObject*> doomed_;          // marked for destruction, freed by Compact
    std::vector<GameObject*> componentsGone_;  // live objects with components to take out
    std::vector<Ref<Behaviour>> startQueue_;
    std::vector<Ref<GameObject>> destroyQueue_;
    std::vector<Ref<Component>> componentDestroyQueue_;
    bool needsCompact_ = false;
    std::map<const void*, Ref<Component>> instances_;
};

}  // namespace cf
