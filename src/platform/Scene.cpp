/*
 * Owns a scene's objects and takes their behaviours through waking, enabling, starting, updating
 * and destruction. New objects are adopted and wired up first, then made live, which runs their
 * callbacks and queues them for Start; RunUpdates passes over whatever RunStarts has not started.
 * Destruction has two stages: objects and components are marked and get their callbacks, and
 * Compact frees the memory later, so pointers used during the frame's loops stay valid. Freed
 * slots stay as null holes until enough of them gather to close the lists up.
 */
#include "platform/Scene.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <nlohmann/json.hpp>

#include "platform/Behaviour.h"
#include "platform/ComponentType.h"
#include "platform/Engine.h"
#include "platform/Math3D.h"
#include "platform/Template.h"

namespace cf {

// The counter is shared by all scenes, so a version number is never given out twice. It is stamped
// on the touched object and each of its ancestors, so the top of a subtree shows whether something
// below it changed. With null no object is stamped.
void Scene::HierarchyChanged(GameObject* touched) {
    static std::atomic<std::uint64_t> next{0};
    hierarchyVersion_ = ++next;
    rootsKnown_ = false;
    for (Transform* t = touched ? &touched->transform() : nullptr; t; t = t->parent())
        t->gameObject().treeVersion_ = hierarchyVersion_;
}

Scene::~Scene() {
    Clear();
}

void Scene::Clear() {
    // Shutdown: no callbacks; routines die with their owners.
    for (Behaviour* b : behaviours_)
        if (b)
            engine_.routines.Forget(*b);
    behaviours_.clear();
    updates_.clear();
    behaviourHoles_ = 0;
    startQueue_.clear();
    destroyQueue_.clear();
    componentDestroyQueue_.clear();
    doomed_.clear();
    componentsGone_.clear();
    // Freed only after the lists of raw pointers into these objects are empty.
    objects_.clear();
    objectHoles_ = 0;
    HierarchyChanged();
}

void Scene::Adopt(std::unique_ptr<GameObject> o) {
    // Must equal the slot the object lands in, since Compact frees objects by this index.
    o->sceneIndex_ = objects_.size();
    GameObject& raw = *o;
    objects_.push_back(std::move(o));
    HierarchyChanged(&raw);
}

GameObject* Scene::CreateObject(const std::string& name, Transform* parent) {
    auto o = std::make_unique<GameObject>(*this, name);
    GameObject* raw = o.get();
    Adopt(std::move(o));
    // The object is not live yet, so RefreshActive would pass over it; MakeLive settles its
    // activity once, against this parent.
    if (parent)
        raw->transform().SetParent(parent, false);
    MakeLive(*raw);
    return raw;
}

// ---- spawning -------------------------------------------------------------------------------

struct Scene::Built : SpawnContext {
    // A component created but not yet filled in. desc points into the template being spawned,
    // which must outlive the spawn.
    struct Pending {
        Component* component;
        const ObjectDesc::ComponentDesc* desc;
    };
    Scene* scene = nullptr;
    std::map<std::string, GameObject*> byPath;  // "" is the virtual root of the spawn
    std::map<std::string, GameObject*> byId;
    std::vector<Pending> pending;
    std::vector<GameObject*> roots;

    // "#door" looks up an id across the whole spawn, "." is the object at scope itself, and the
    // rest is a path below scope: "Arm/Hand" with scope "Tank" finds "Tank/Arm/Hand". An empty or
    // unknown reference gives null.
    GameObject* ResolveObject(const std::string& scope, const std::string& ref) override {
        if (ref.empty())
            return nullptr;
        if (ref[0] == '#') {
            auto it = byId.find(ref.substr(1));
            return it == byId.end() ? nullptr : it->second;
        }
        std::string full;
        if (ref == ".")
            full = scope;
        else
            full = scope.empty() ? ref : scope + "/" + ref;
        auto it = byPath.find(full);
        return it == byPath.end() ? nullptr : it->second;
    }
    const Template* ResolveTemplate(const std::string& path) override {
        return scene->library_ ? scene->library_->Find(path) : nullptr;
    }
};

// Builds the object and then its children, parents first, without reading fields or running Awake.
// The caller must follow with ApplyFields and then MakeLive.
GameObject* Scene::Build(const ObjectDesc& d, Transform* parent, const std::string& path,
                         Built& b) {
    auto o = std::make_unique<GameObject>(*this, d.name);
    GameObject* raw = o.get();
    Adopt(std::move(o));
    raw->tag = d.tag;
    raw->layer = d.layer;
    raw->activeSelf_ = d.active;
    if (parent)
        raw->transform().SetParent(parent, false);
    raw->transform().SetLocalPosition(d.position);
    raw->transform().SetLocalRotation(math::Euler(d.rotation));
    raw->transform().SetLocalScale(d.scale);
    // emplace keeps the first entry, so where siblings share a name or ids repeat, references find
    // the object built first.
    b.byPath.emplace(path, raw);
    if (!d.id.empty())
        b.byId.emplace(d.id, raw);
    for (const auto& cd : d.components) {
        auto c = cd.type->create();
        c->type_ = cd.type;
        Component* comp = raw->Attach(std::move(c));
        // A field may refer to an object further on in the template, so the values wait until the
        // whole tree stands.
        b.pending.push_back({comp, &cd});
    }
    for (const auto& child : d.children)
        Build(child, &raw->transform(), path.empty() ? child.name : path + "/" + child.name, b);
    return raw;
}

// Needs every object of the spawn in byPath and byId. Keys the type does not know and fields
// without a reader are skipped.
void Scene::ApplyFields(Built& b) {
    for (const auto& p : b.pending) {
        for (const auto& [key, value] : p.desc->fields.get().items()) {
            const FieldInfo* f = p.desc->type->Field(key);
            if (f && f->read)
                f->read(*p.component, value, b, p.desc->scope);
        }
    }
}

GameObject* Scene::Spawn(const Template& t, Transform* parent) {
    if (t.roots.empty())
        return nullptr;
    Built b;
    b.scene = this;
    GameObject* root = Build(t.root(), parent, "", b);
    ApplyFields(b);
    MakeLive(*root);
    return root;
}

GameObject* Scene::Spawn(const Template& t, const Vec3& position, const Quat& rotation,
                         Transform* parent) {
    if (t.roots.empty())
        return nullptr;
    Built b;
    b.scene = this;
    GameObject* root = Build(t.root(), parent, "", b);
    // Replaces the template's own placement before MakeLive, so Awake and OnEnable already see the
    // final one.
    root->transform().SetPosition(position);
    root->transform().SetRotation(rotation);
    ApplyFields(b);
    MakeLive(*root);
    return root;
}

// Each root is built under its own name, so paths start with it ("Tank/Arm"), whereas Spawn builds
// its root at "" and paths start below it ("Arm"). The roots share one Built and go live only
// after all fields are read, so they can refer to each other.
std::vector<GameObject*> Scene::SpawnAll(const Template& t) {
    Built b;
    b.scene = this;
    std::vector<GameObject*> roots;
    for (const auto& r : t.roots)
        roots.push_back(Build(r, nullptr, r.name, b));
    ApplyFields(b);
    for (GameObject* r : roots)
        MakeLive(*r);
    return roots;
}

// The whole subtree is marked before the first callback, so a handler that changes something
// deeper down already meets live objects.
void Scene::MakeLive(GameObject& root) {
    std::function<void(GameObject&)> mark = [&](GameObject& o) {
        o.live_ = true;
        for (Transform* c : o.transform().children())
            mark(c->gameObject());
    };
    mark(root);
    RefreshActive(root);
}

// ---- activation -----------------------------------------------------------------------------

void Scene::ActivateBehaviour(Behaviour& b) {
    // A behaviour that is not enabled still gets its Awake here. The flag is set first, so a
    // handler that leads back here does not run it twice.
    if (!b.awoken_) {
        b.awoken_ = true;
        b.Awake();
    }
    // Tested after Awake, which may have disabled, deactivated or destroyed the behaviour, or
    // already brought about its OnEnable.
    if (b.enabled_ && !b.destroyRequested() && b.gameObject().activeInHierarchy_ &&
        !b.onEnableCalled_) {
        b.onEnableCalled_ = true;
        b.OnEnable();
        // started_ is not reset on disabling, so enabling again brings another OnEnable but no
        // second Start.
        if (!b.started_ && !b.startQueued_) {
            b.startQueued_ = true;
            startQueue_.emplace_back(&b);
        }
    }
}

// OnDisable only answers an OnEnable: one disabled or deactivated during its Awake had none.
void Scene::DisableBehaviour(Behaviour& b) {
    if (!b.onEnableCalled_)
        return;
    b.onEnableCalled_ = false;
    b.OnDisable();
}

// An object is active when its own flag is set, it is not being destroyed and its parent is
// active. The parent's stored state is used, so parents must be refreshed before children, and
// behaviours are told only when the result changes.
void Scene::RefreshActive(GameObject& o) {
    if (!o.live_)
        return;
    const Transform* p = o.transform().parent();
    const bool should =
        o.activeSelf_ && !o.destroyRequested_ && (!p || p->gameObject().activeInHierarchy_);
    if (should != o.activeInHierarchy_) {
        o.activeInHierarchy_ = should;
        // Snapshot: handlers may add components.
        std::vector<Component*> comps;
        for (auto& c : o.components_)
            comps.push_back(c.get());
        for (Component* c : comps) {
            auto* b = c->AsBehaviour();
            if (!b || b->destroyRequested())
                continue;
            if (should) {
                // An earlier handler in this loop may have deactivated the object again; the
                // remaining behaviours must then not be woken.
                if (o.activeInHierarchy_)
                    ActivateBehaviour(*b);
            } else {
                DisableBehaviour(*b);
                // Routines end when the object goes inactive; OnBehaviourEnabledChanged stops none
                // for a behaviour that is merely disabled.
                engine_.routines.StopAll(*b);
            }
        }
    }
    // Copied because handlers may reparent objects and so change the list being walked.
    const std::vector<Transform*> children = o.transform().children();
    for (Transform* c : children)
        RefreshActive(c->gameObject());
}

void Scene::OnBehaviourEnabledChanged(Behaviour& b, bool enabled) {
    GameObject& o = b.gameObject();
    // Nothing to do before the behaviour has woken: ActivateBehaviour reads the enabled flag
    // itself when that time comes.
    if (!o.live_ || !o.activeInHierarchy_ || !b.awoken_)
        return;
    if (enabled)
        ActivateBehaviour(b);
    else
        DisableBehaviour(b);
}

void Scene::OnComponentAttached(GameObject& o, Component& c) {
    HierarchyChanged(&o);
    if (auto* b = c.AsBehaviour()) {
        // behaviours_ and updates_ run in parallel under this one index, so they must grow and
        // shrink together.
        b->sceneSlot_ = behaviours_.size();
        behaviours_.push_back(b);
        updates_.push_back(b->updates_);
        // On an active object the behaviour wakes at once; on one still being built it waits for
        // MakeLive.
        if (o.live_ && o.activeInHierarchy_)
            ActivateBehaviour(*b);
    }
}

// ---- frame steps ----------------------------------------------------------------------------

void Scene::RunStarts() {
    // Behaviours that become active during a Start get theirs in the same pass.
    for (size_t i = 0; i < startQueue_.size(); ++i) {
        Behaviour* b = startQueue_[i].get();
        if (!b)
            continue;
        // Cleared before the tests, so a behaviour passed over while disabled can be queued again
        // by its next OnEnable.
        b->startQueued_ = false;
        if (b->started_ || !b->isActiveAndEnabled())
            continue;
        b->started_ = true;
        b->Start();
    }
    startQueue_.clear();
}

void Scene::RunUpdates() {
    // Behaviours attached during the loop lie beyond this count and wait for a later pass. Slots
    // do not move meanwhile, as only Compact leads to closing them up.
    const size_t n = behaviours_.size();
    for (size_t i = 0; i < n; ++i) {
        // This copy of the behaviour's flag lets the loop pass over one that has turned its
        // updates off without touching the object.
        if (!updates_[i])
            continue;
        Behaviour* b = behaviours_[i];
        if (!b || !b->started_ || !b->isActiveAndEnabled())
            continue;
        b->Update();
        // Destroyed behaviours stay in memory until the frame ends.
        if (!b->updates_)
            updates_[i] = false;
    }
}

// Only queues: the object stays active until FlushDestroyed. If it is queued twice, the second
// entry finds destroyRequested_ set and is skipped.
void Scene::Destroy(GameObject* o) {
    if (!o || o->destroyRequested_)
        return;
    destroyQueue_.emplace_back(o);
}

void Scene::Destroy(Component* c) {
    if (!c || c->destroyRequested_)
        return;
    componentDestroyQueue_.emplace_back(c);
}

// Unlike Destroy, runs OnDisable and OnDestroy before it returns.
void Scene::DestroyImmediate(GameObject* o) {
    if (!o || o->destroyRequested_)
        return;
    // Memory is released with the frame's other destructions, so loops over the scene stay valid.
    DestroyNow(*o);
}

// Gathers the subtree first, parents before children, leaving out branches already marked, so
// handlers that rearrange children cannot disturb the walk.
void Scene::DestroyNow(GameObject& root) {
    std::vector<GameObject*> subtree;
    std::function<void(GameObject&)> collect = [&](GameObject& o) {
        if (o.destroyRequested_)
            return;
        subtree.push_back(&o);
        for (Transform* c : o.transform().children())
            collect(c->gameObject());
    };
    collect(root);
    // Comes while the root still has its parent, so the ancestors it is leaving are stamped too.
    HierarchyChanged(&root);
    for (GameObject* o : subtree) {
        // Set before the handlers run, so a handler that destroys the same object again gets an
        // immediate return.
        o->destroyRequested_ = true;
        doomed_.push_back(o);
        // Snapshot: handlers may add components.
        std::vector<Behaviour*> behaviours;
        for (auto& c : o->components_)
            if (auto* b = c->AsBehaviour())
                behaviours.push_back(b);
        for (Behaviour* b : behaviours) {
            if (b->destroyRequested_)
                continue;
            DisableBehaviour(*b);
            if (b->awoken_)
                b->OnDestroy();
            b->destroyRequested_ = true;
            // Comes after OnDestroy, so whatever that handler started is dropped as well.
            engine_.routines.Forget(*b);
        }
        o->ForgetLookups();
        o->activeInHierarchy_ = false;
    }
    // Cuts the subtree off from a parent that stays, which must not keep a child that Compact will
    // free.
    root.transform().SetParent(nullptr, true);
    needsCompact_ = true;
}

void Scene::FlushDestroyed() {
    // OnDestroy handlers may ask for more destruction, of objects or of components; those take
    // effect in this pass too.
    while (!componentDestroyQueue_.empty() || !destroyQueue_.empty()) {
        // Swapped out because handlers may add to the queue while this batch is walked; the outer
        // loop picks up what they add.
        std::vector<Ref<Component>> components;
        components.swap(componentDestroyQueue_);
        for (const auto& ref : components) {
            Component* c = ref.get();
            if (!c || c->destroyRequested_)
                continue;
            if (auto* b = c->AsBehaviour()) {
                DisableBehaviour(*b);
                if (b->awoken_)
                    b->OnDestroy();
                engine_.routines.Forget(*b);
            }
            c->destroyRequested_ = true;
            GameObject& owner = c->gameObject();
            HierarchyChanged(&owner);
            owner.ForgetLookups();
            // The flag lists an owner once, however many of its components go.
            if (!owner.componentsGone_) {
                owner.componentsGone_ = true;
                componentsGone_.push_back(&owner);
            }
            needsCompact_ = true;
        }
        std::vector<Ref<GameObject>> objects;
        objects.swap(destroyQueue_);
        for (const auto& ref : objects) {
            GameObject* o = ref.get();
            if (o && !o->destroyRequested_)
                DestroyNow(*o);
        }
    }
    Compact();
}

// Leaves a hole instead of moving the rest, so every other sceneSlot_ stays right.
void Scene::Vacate(Behaviour& b) {
    behaviours_[b.sceneSlot_] = nullptr;
    ++behaviourHoles_;
}

void Scene::Compact() {
    if (!needsCompact_)
        return;
    needsCompact_ = false;
    // Components destroyed on objects that stay.
    std::vector<GameObject*> changed;
    changed.swap(componentsGone_);
    for (GameObject* o : changed) {
        o->componentsGone_ = false;
        if (o->destroyRequested_)
            continue;  // freed whole below
        // The behaviour list first, while the components it points at are still there.
        std::erase_if(o->behaviours_, [&](Behaviour* b) {
            if (!b->destroyRequested())
                return false;
            Vacate(*b);
            return true;
        });
        // No lookup points at these: each was forgotten as its component was marked.
        std::erase_if(o->components_,
                      [](const std::unique_ptr<Component>& c) { return c->destroyRequested_; });
    }
    // Later objects first, as children usually are, so no transform points at a freed parent.
    std::vector<GameObject*> doomed;
    doomed.swap(doomed_);
    std::sort(doomed.begin(), doomed.end(), [](const GameObject* a, const GameObject* b) {
        return a->sceneIndex_ > b->sceneIndex_;
    });
    // Done for all doomed objects before the first is freed, because Vacate reads the slot from
    // the behaviour itself.
    for (GameObject* o : doomed)
        for (Behaviour* b : o->behaviours_)
            Vacate(*b);
    for (GameObject* o : doomed) {
        // Moving the pointer out leaves a null slot, so the other objects' sceneIndex_ values
        // still hold for the rest of this loop.
        std::unique_ptr<GameObject> gone = std::move(objects_[o->sceneIndex_]);
        ++objectHoles_;
        gone.reset();
    }
    CloseUp();
}

// Waiting until half a list is holes spreads the cost of moving entries over many removals: of 10
// slots, 4 holes are left alone and the fifth closes the list up to 5. Order is kept, so updates
// still run in the order of attachment.
void Scene::CloseUp() {
    if (objectHoles_ > 0 && objectHoles_ * 2 >= objects_.size()) {
        std::erase(objects_, nullptr);
        for (size_t i = 0; i < objects_.size(); ++i)
            objects_[i]->sceneIndex_ = i;
        objectHoles_ = 0;
    }
    if (behaviourHoles_ > 0 && behaviourHoles_ * 2 >= behaviours_.size()) {
        size_t kept = 0;
        for (size_t i = 0; i < behaviours_.size(); ++i)
            if (Behaviour* b = behaviours_[i]) {
                // kept never passes i, so no entry is overwritten before it has been read.
                b->sceneSlot_ = kept;
                behaviours_[kept] = b;
                updates_[kept] = updates_[i];
                ++kept;
            }
        behaviours_.resize(kept);
        updates_.resize(kept);
        behaviourHoles_ = 0;
    }
}

void Scene::BroadcastPause(bool paused) {
    // A behaviour attached by a handler lies beyond this count and is not told. Unlike in
    // RunUpdates, one that has not started yet is.
    const size_t n = behaviours_.size();
    for (size_t i = 0; i < n; ++i)
        if (behaviours_[i] && behaviours_[i]->isActiveAndEnabled())
            behaviours_[i]->OnApplicationPause(paused);
}

void Scene::BroadcastFocus(bool focused) {
    const size_t n = behaviours_.size();
    for (size_t i = 0; i < n; ++i)
        if (behaviours_[i] && behaviours_[i]->isActiveAndEnabled())
            behaviours_[i]->OnApplicationFocus(focused);
}

// Searches in order of adoption, so among active objects of the same name the oldest is returned;
// inactive ones are not found.
GameObject* Scene::FindObject(const std::string& name) const {
    for (const auto& o : objects_)
        if (o && !o->destroyRequested_ && o->activeInHierarchy_ && o->name == name)
            return o.get();
    return nullptr;
}

std::vector<GameObject*> Scene::Roots() const {
    // Rebuilt on the first call after a hierarchy change. The caller gets a copy and may create or
    // destroy objects while walking it.
    if (!rootsKnown_) {
        roots_.clear();
        for (const auto& o : objects_)
            if (o && !o->destroyRequested_ && !o->transform().parent())
                roots_.push_back(o.get());
        rootsKnown_ = true;
    }
    return roots_;
}

// HierarchyChanged climbs from the parent held at the time, so this call before the move stamps
// the old ancestors and the one in OnParentChanged the new.
void Scene::OnParentChanging(GameObject& o) {
    HierarchyChanged(&o);
}

void Scene::OnParentChanged(GameObject& o) {
    HierarchyChanged(&o);
    // The new parent may be inactive where the old one was active, or the reverse, which switches
    // the whole moved subtree.
    RefreshActive(o);
}

}  // namespace cf
