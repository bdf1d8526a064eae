#include "platform/physics/PhysicsWorld.h"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/ContactTracker.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/Volume.h"

namespace cf {

namespace {

// Collision filter groups. Contacts: triggers meet everything, solids meet only triggers.
// Simulation: bodies meet static and kinematic solids and each other.
constexpr int kTriggerGroup = 1 << 6;
constexpr int kSolidGroup = 1 << 7;
constexpr int kStaticGroup = 1 << 8;
constexpr int kBodyGroup = 1 << 9;

constexpr float kMinExtent = 1e-4f;  // degenerate volumes are kept barely alive
constexpr float kMaxRayLength = 1e6f;
// Half the side of the cube contacts are sorted in; volumes beyond still meet, less quickly.
constexpr float kWorldExtent = 1e4f;

// Shared by every world, so an object never carries a stamp another world could mistake.
std::uint64_t g_statusStamp = 0;

btVector3 ToBt(const Vec3& v) {
    return {v.x, v.y, v.z};
}
Vec3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
btQuaternion ToBt(const Quat& q) {
    return {q.x, q.y, q.z, q.w};
}
Quat FromBt(const btQuaternion& q) {
    return Quat(q.w(), q.x(), q.y(), q.z());
}

// A collider's volume with its object's scale applied, in the object's rotated frame.
struct ScaledShape {
    ColliderShape::Kind kind = ColliderShape::Kind::None;
    Vec3 dims = Vec3(0);  // box: half extents; sphere: (r, 0, 0); capsule: (r, cylinder, 0)
    Vec3 offset = Vec3(0);
    bool operator==(const ScaledShape&) const = default;
};

ScaledShape Scale(const Collider& c, const Vec3& scale) {
    const ColliderShape s = c.Shape();
    const Vec3 a = glm::abs(scale);
    ScaledShape out;
    out.kind = s.kind;
    out.offset = c.center * scale;
    switch (s.kind) {
        case ColliderShape::Kind::None:
            break;
        case ColliderShape::Kind::Box:
            out.dims = glm::max(glm::abs(s.size) * 0.5f * a, Vec3(kMinExtent));
            break;
        case ColliderShape::Kind::Sphere:
            out.dims.x = std::max(std::fabs(s.radius) * std::max({a.x, a.y, a.z}), kMinExtent);
            break;
        case ColliderShape::Kind::Capsule: {
            const float r = std::max(std::fabs(s.radius) * std::max(a.x, a.z), kMinExtent);
            out.dims.x = r;
            out.dims.y = std::max(std::fabs(s.height) * a.y - 2 * r, 0.0f);
            break;
        }
    }
    return out;
}

std::unique_ptr<btCollisionShape> MakeShape(const ScaledShape& s) {
    switch (s.kind) {
        case ColliderShape::Kind::Box: {
            auto box = std::make_unique<btBoxShape>(ToBt(s.dims));
            // The default margin would round off small boxes; the extents stay as given.
            const float smallest = std::min({s.dims.x, s.dims.y, s.dims.z});
            box->setMargin(std::min(0.04f, smallest * 0.5f));
            return box;
        }
        case ColliderShape::Kind::Sphere:
            return std::make_unique<btSphereShape>(s.dims.x);
        case ColliderShape::Kind::Capsule:
            return std::make_unique<btCapsuleShape>(s.dims.x, s.dims.y);
        case ColliderShape::Kind::None:
            break;
    }
    return nullptr;
}

struct Pose {
    Vec3 position = Vec3(0);
    Quat rotation = Quat(1, 0, 0, 0);
    bool operator==(const Pose&) const = default;
};

Volume MakeVolume(const ScaledShape& k, const Pose& p) {
    Volume v;
    v.kind = k.kind;
    v.center = p.position + p.rotation * k.offset;
    v.rotation = p.rotation;
    if (k.kind == ColliderShape::Kind::Box)
        v.halfExtents = k.dims;
    v.radius = k.dims.x;
    v.halfLength = k.dims.y * 0.5f;
    return v;
}

btTransform ToBt(const Pose& p, const Vec3& offset) {
    return btTransform(ToBt(p.rotation), ToBt(p.position + p.rotation * offset));
}

// One collider's object in one Bullet world.
// What each step reads of every slot comes first, so an unmoved collider's slot costs its
// entry's first cache lines only.
struct Slot {
    bool inWorld = false;
    int group = 0;
    int flags = 0;
    std::uint64_t placedVersion = 0;  // the transform's version the pose was taken at
    ScaledShape key;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object;  // goes before its shape
    Pose pose;
    Volume volume;  // what contacts and ray casts test; Bullet's shape gives the bounds
};

// Entries in creation order, in one array so a step walks them quickly. A removed entry leaves a
// hole until the next walk.
template <class E>
class Registry {
  public:
    using Item = std::pair<std::uint64_t, std::unique_ptr<E>>;
    void Add(std::uint64_t serial, std::unique_ptr<E> e) {
        items_.emplace_back(serial, std::move(e));  // serials only grow: the order holds
        ++live_;
    }
    std::unique_ptr<E> Remove(std::uint64_t serial) {
        Item* it = Find(serial);
        if (!it || !it->second)
            return nullptr;
        holes_ = true;
        --live_;
        return std::move(it->second);
    }
    E* Get(std::uint64_t serial) {
        Item* it = Find(serial);
        return it ? it->second.get() : nullptr;
    }
    // Every live entry; never called while another walk of the same registry is under way.
    std::vector<Item>& All() {
        if (holes_)
            std::erase_if(items_, [](const Item& i) { return !i.second; });
        holes_ = false;
        return items_;
    }
    bool empty() const { return live_ == 0; }

  private:
    Item* Find(std::uint64_t serial) {
        auto it = std::lower_bound(items_.begin(), items_.end(), serial,
                                   [](const Item& i, std::uint64_t s) { return i.first < s; });
        return it != items_.end() && it->first == serial ? &*it : nullptr;
    }
    std::vector<Item> items_;
    size_t live_ = 0;
    bool holes_ = false;
};

}  // namespace

struct PhysicsWorld::Impl {
    struct ColliderEntry {
        Collider* collider;
        const Transform* transform = nullptr;  // its object's, cached at the first step
        bool reporting = false;
        Rigidbody* body = nullptr;  // the attached live Rigidbody
        Slot contact;               // in the contact world while reporting
        Slot solid;                 // in the simulation while a static or kinematic solid
    };
    struct BodyEntry {
        Rigidbody* rb;
        std::unique_ptr<btCompoundShape> compound;
        std::vector<std::unique_ptr<btCollisionShape>> parts;
        std::vector<std::pair<std::uint64_t, ScaledShape>> signature;
        float builtMass = 0;
        std::unique_ptr<btRigidBody> body;
        bool inWorld = false;
        bool dynamic = false;                      // simulated this step (RefreshStatus)
        bool placed = false;                       // written is valid
        Pose written;                              // the transform's pose after the last write-back
        std::vector<const ColliderEntry*> wanted;  // this step's solids on its own object
    };
    // Where contacts and ray casts are found: a broadphase only. Sweep and prune suits a crowd
    // moving together; its room is fixed, so a fuller world is rebuilt with twice the room.
    struct ContactSpace {
        int capacity;
        btCollisionDispatcher dispatcher;
        bt32BitAxisSweep3 broadphase;
        btCollisionWorld world;
        ContactSpace(btCollisionConfiguration& config, int room)
            : capacity(room),
              dispatcher(&config),
              broadphase(btVector3(-kWorldExtent, -kWorldExtent, -kWorldExtent),
                         btVector3(kWorldExtent, kWorldExtent, kWorldExtent),
                         static_cast<unsigned>(room), nullptr, true),
              world(&dispatcher, &broadphase, &config) {
            world.setForceUpdateAllAabbs(false);
        }
    };
    // The Bullet objects, made when the first step or query needs them.
    struct Bullet {
        btDefaultCollisionConfiguration config;
        std::unique_ptr<ContactSpace> space = std::make_unique<ContactSpace>(config, 1024);
        btCollisionDispatcher simDispatcher{&config};
        btDbvtBroadphase simBroadphase;
        btSequentialImpulseConstraintSolver solver;
        btDiscreteDynamicsWorld sim{&simDispatcher, &simBroadphase, &solver, &config};
        Bullet() {
            sim.setForceUpdateAllAabbs(false);
            sim.getDispatchInfo().m_deterministicOverlappingPairs = true;
        }
        btCollisionWorld& contacts() { return space->world; }
    };

    Registry<ColliderEntry> colliders;
    Registry<BodyEntry> bodies;
    std::unique_ptr<Bullet> bullet;
    ContactTracker tracker;
    std::vector<ContactTracker::Overlap> overlaps;  // reused from step to step
    // Destroyed colliders whose objects are still in the contact space: sweep and prune takes
    // one out in time proportional to the whole space, so a level's worth leaves at once.
    std::vector<std::unique_ptr<ColliderEntry>> departed;

    ~Impl() {
        // Worlds hold raw pointers to the objects: every object leaves before it is freed.
        for (auto& [serial, e] : colliders.All())
            Abandon(e->contact);
        for (auto& e : departed)
            Abandon(e->contact);
        for (auto& [serial, e] : colliders.All())
            Release(*e);
        for (auto& [serial, b] : bodies.All())
            Release(*b);
        // The worlds still list the abandoned objects: they go first, while those are alive.
        bullet.reset();
    }

    // Drops a slot from the contact space without the broadphase's help; only before the
    // space itself goes.
    static void Abandon(Slot& s) {
        if (!s.inWorld)
            return;
        s.object->setBroadphaseHandle(nullptr);
        s.inWorld = false;
    }
    void ResetSpace(int room) {
        Bullet& b = B();
        for (auto& [serial, e] : colliders.All())
            Abandon(e->contact);
        for (auto& e : departed)
            Abandon(e->contact);
        b.space = std::make_unique<ContactSpace>(b.config, room);
        departed.clear();
    }

    Bullet& B() {
        if (!bullet)
            bullet = std::make_unique<Bullet>();
        return *bullet;
    }

    void Take(btCollisionWorld& w, Slot& s) {
        if (s.inWorld)
            w.removeCollisionObject(s.object.get());
        s.inWorld = false;
    }
    void Release(ColliderEntry& e) {
        if (!bullet)
            return;
        Take(bullet->contacts(), e.contact);
        Take(bullet->sim, e.solid);
    }
    void Release(BodyEntry& b) {
        if (bullet && b.inWorld)
            bullet->sim.removeRigidBody(b.body.get());
        b.inWorld = false;
        b.placed = false;
    }

    // Which colliders take part this step, and the live body each belongs to. Each object with
    // a live body is stamped with it (the older of two on one object counts), so a collider
    // finds its body by walking up its ancestors without a search.
    // A step (stepping) also settles the bodies it will not simulate.
    void RefreshStatus(bool stepping) {
        const std::uint64_t stamp = ++g_statusStamp;
        bool anyBody = false;
        anyDynamic = false;
        steppedBodies.clear();
        for (auto& [serial, b] : bodies.All()) {
            Rigidbody& rb = *b->rb;
            const bool live = rb.isActiveAndEnabled();
            b->dynamic = live && !rb.isKinematic;
            anyDynamic = anyDynamic || b->dynamic;
            // A body that is neither simulated nor in the simulation has nothing for the step
            // to do beyond dropping its forces: it is settled here, while it is at hand.
            if (b->dynamic || b->inWorld)
                steppedBodies.push_back(b.get());
            else if (stepping)
                Settle(*b);
            if (!live)
                continue;
            GameObject& o = rb.gameObject();
            if (o.physicsStamp_ != stamp) {
                o.physicsStamp_ = stamp;
                o.physicsBody_ = &rb;
            }
            anyBody = true;
        }
        // What the contact space will hold is counted here too, while the entries are at hand.
        needed = 0;
        present = static_cast<int>(departed.size());
        leaving = present;
        for (auto& [serial, e] : colliders.All()) {
            Collider& c = *e->collider;
            e->body = nullptr;
            e->reporting = false;
            if (!e->transform)
                e->transform = &c.transform();
            if (c.isActiveAndEnabled() && c.Shape().kind != ColliderShape::Kind::None) {
                if (anyBody)
                    for (const Transform* t = e->transform; t; t = t->parent()) {
                        const GameObject& o = t->gameObject();
                        if (o.physicsStamp_ == stamp) {
                            e->body = o.physicsBody_;
                            break;
                        }
                    }
                e->reporting = !e->body || e->body->detectCollisions;
            }
            needed += e->reporting ? 1 : 0;
            present += e->contact.inWorld ? 1 : 0;
            leaving += e->contact.inWorld && !e->reporting ? 1 : 0;
        }
    }
    int needed = 0, present = 0, leaving = 0;  // RefreshStatus's count for SyncContacts
    bool anyDynamic = false;                   // RefreshStatus found a simulated body
    std::vector<BodyEntry*> steppedBodies;     // simulated or still in the simulation

    static void Settle(BodyEntry& be) {
        be.rb->pendingAcceleration_ = Vec3(0);
        be.placed = false;
    }
    std::uint64_t placements = 0;  // slots placed again, for tests

    static bool Dynamic(const Rigidbody& rb) { return rb.isActiveAndEnabled() && !rb.isKinematic; }

    // Puts a slot in its world with the collider's current shape, filter and pose. A slot in
    // its world whose transform has not changed since, with the same shape and filter, is
    // left as it is.
    void Place(btCollisionWorld& w, Slot& s, ColliderEntry& e, const ScaledShape& key, int group,
               int mask, int flags) {
        const std::uint64_t version = e.transform->version();
        if (s.inWorld && s.placedVersion == version && s.key == key && s.group == group &&
            s.flags == flags)
            return;
        PlaceAgain(w, s, e, key, group, mask, flags, version);
    }
    void PlaceAgain(btCollisionWorld& w, Slot& s, ColliderEntry& e, const ScaledShape& key,
                    int group, int mask, int flags, std::uint64_t version) {
        ++placements;
        s.placedVersion = version;
        const Pose pose = PoseOf(*e.transform);
        const bool rebuild = !s.object || !(s.key == key);
        if (rebuild || s.group != group || s.flags != flags)
            Take(w, s);
        if (rebuild) {
            s.shape = MakeShape(key);
            s.key = key;
            if (!s.object) {
                s.object = std::make_unique<btCollisionObject>();
                s.object->setUserPointer(&e);
            }
            s.object->setCollisionShape(s.shape.get());
        }
        const bool moved = !(s.pose == pose);
        if (moved || !s.inWorld || rebuild) {
            s.pose = pose;
            s.object->setWorldTransform(ToBt(pose, key.offset));
            s.volume = MakeVolume(key, pose);
        }
        if (!s.inWorld) {
            s.object->setCollisionFlags(flags);
            s.object->forceActivationState(ISLAND_SLEEPING);
            w.addCollisionObject(s.object.get(), group, mask);
            s.group = group;
            s.flags = flags;
            s.inWorld = true;
            // Sweep and prune keeps the bounds a ray cast reads only from this call.
            w.updateSingleAabb(s.object.get());
        } else if (moved) {
            w.updateSingleAabb(s.object.get());
        }
    }

    static Pose PoseOf(const Transform& t) { return {t.position(), t.rotation()}; }

    void SyncContacts() {
        Bullet& b = B();
        // Rebuilt when full, or when most of it leaves (a level destroyed or hidden).
        if (needed > b.space->capacity || (leaving >= 64 && leaving * 2 >= present)) {
            int room = b.space->capacity;
            while (room < needed)
                room *= 2;
            ResetSpace(room);
        }
        for (auto& e : departed)
            Take(b.contacts(), e->contact);
        departed.clear();
        for (auto& [serial, e] : colliders.All()) {
            if (!e->reporting) {
                Take(b.contacts(), e->contact);
                continue;
            }
            const Collider& c = *e->collider;
            const int group = c.isTrigger ? kTriggerGroup : kSolidGroup;
            const int mask = c.isTrigger ? (kTriggerGroup | kSolidGroup) : kTriggerGroup;
            Place(b.contacts(), e->contact, *e, Scale(c, e->transform->lossyScale()), group, mask,
                  btCollisionObject::CF_NO_CONTACT_RESPONSE);
        }
    }

    // The bounds of every collider in the contact space, as SyncContacts left it; only an
    // endless ray needs them, so no step pays for them.
    void Bounds(btVector3& lo, btVector3& hi) {
        lo.setValue(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
        hi = -lo;
        for (auto& [serial, e] : colliders.All()) {
            if (!e->contact.inWorld)
                continue;
            const btBroadphaseProxy* p = e->contact.object->getBroadphaseHandle();
            lo.setMin(p->m_aabbMin);
            hi.setMax(p->m_aabbMax);
        }
    }

    // Static and kinematic solids in the simulation; colliders of dynamic bodies go into the
    // bodies' shapes instead, and triggers never collide.
    void SyncSolids() {
        Bullet& b = B();
        for (auto& [serial, e] : colliders.All()) {
            const Collider& c = *e->collider;
            const bool solid = e->reporting && !c.isTrigger && (!e->body || e->body->isKinematic);
            if (!solid) {
                Take(b.sim, e->solid);
                continue;
            }
            const int flags = e->body ? btCollisionObject::CF_KINEMATIC_OBJECT
                                      : btCollisionObject::CF_STATIC_OBJECT;
            Place(b.sim, e->solid, *e, Scale(c, e->transform->lossyScale()), kStaticGroup,
                  kBodyGroup, flags);
        }
    }

    // Builds the body's shape from the solid colliders on its own object.
    void BuildBody(BodyEntry& be, std::vector<std::pair<std::uint64_t, ScaledShape>> signature) {
        Release(be);
        be.body.reset();
        be.parts.clear();
        be.compound = std::make_unique<btCompoundShape>(false);
        for (const auto& [serial, key] : signature) {
            be.parts.push_back(MakeShape(key));
            be.compound->addChildShape(btTransform(btQuaternion::getIdentity(), ToBt(key.offset)),
                                       be.parts.back().get());
        }
        if (signature.empty()) {
            // A body without solids still falls; it meets nothing (its filter mask is empty).
            be.parts.push_back(std::make_unique<btSphereShape>(0.5f));
            be.compound->addChildShape(btTransform::getIdentity(), be.parts.back().get());
        }
        const float mass = std::max(be.rb->mass, 1e-4f);
        btVector3 inertia(0, 0, 0);
        be.compound->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, be.compound.get(), inertia);
        be.body = std::make_unique<btRigidBody>(info);
        be.body->setUserPointer(&be);
        be.body->setFlags(be.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        be.body->forceActivationState(DISABLE_DEACTIVATION);
        be.signature = std::move(signature);
        be.builtMass = be.rb->mass;
        B().sim.addRigidBody(be.body.get(), kBodyGroup,
                             be.signature.empty() ? 0 : (kStaticGroup | kBodyGroup));
        be.inWorld = true;
    }

    // Unity's drag slows by 1/(1 + drag dt); Bullet's damping keeps (1 - d)^dt of the speed.
    static float Damping(float drag) { return std::clamp(1 - std::exp(-drag), 0.0f, 1.0f); }

    // Returns the dynamic bodies, each ready to be stepped from its transform and velocity.
    std::vector<BodyEntry*> SyncBodies(float frameTime, const Vec3& gravity) {
        std::vector<BodyEntry*> dynamic;
        // Each dynamic body's solids on its own object, in creation order: one walk of the
        // colliders for every body, not one per body. The lists are emptied as they are used.
        if (anyDynamic)
            for (auto& [cs, e] : colliders.All())
                if (e->body && e->reporting && !e->collider->isTrigger &&
                    &e->collider->gameObject() == &e->body->gameObject() && Dynamic(*e->body))
                    if (BodyEntry* owner = bodies.Get(e->body->serial_))
                        owner->wanted.push_back(e.get());
        // In creation order, as RefreshStatus listed them; the others were settled there.
        for (BodyEntry* be : steppedBodies) {
            Rigidbody& rb = *be->rb;
            const Vec3 accel = rb.pendingAcceleration_;
            rb.pendingAcceleration_ = Vec3(0);
            if (!be->dynamic) {
                be->wanted.clear();
                Release(*be);
                continue;
            }
            std::vector<std::pair<std::uint64_t, ScaledShape>> signature;
            const Vec3 scale = rb.transform().lossyScale();
            for (const ColliderEntry* e : be->wanted)
                signature.emplace_back(e->collider->serial_, Scale(*e->collider, scale));
            be->wanted.clear();
            if (!be->body || !be->inWorld || signature != be->signature || be->builtMass != rb.mass)
                BuildBody(*be, std::move(signature));
            btRigidBody& body = *be->body;
            const Pose now = PoseOf(rb.transform());
            if (!be->placed || !(now == be->written)) {
                const btTransform t = ToBt(now, Vec3(0));
                body.setWorldTransform(t);
                body.setInterpolationWorldTransform(t);
            }
            body.setGravity(rb.useGravity ? ToBt(gravity) : btVector3(0, 0, 0));
            body.setDamping(Damping(rb.drag), Damping(rb.angularDrag));
            body.setAngularFactor(rb.freezeRotation ? 0.0f : 1.0f);
            body.setLinearVelocity(ToBt(rb.velocity_ + accel * frameTime));
            body.setAngularVelocity(rb.freezeRotation ? btVector3(0, 0, 0)
                                                      : ToBt(rb.angularVelocity_));
            dynamic.push_back(be);
        }
        return dynamic;
    }

    void WriteBack(const std::vector<BodyEntry*>& dynamic) {
        for (BodyEntry* be : dynamic) {
            Rigidbody& rb = *be->rb;
            const btTransform& t = be->body->getWorldTransform();
            Transform& tr = rb.transform();
            tr.SetPosition(FromBt(t.getOrigin()));
            // A frozen rotation is left exactly as it was.
            if (!rb.freezeRotation)
                tr.SetRotation(glm::normalize(FromBt(t.getRotation())));
            rb.velocity_ = FromBt(be->body->getLinearVelocity());
            rb.angularVelocity_ = FromBt(be->body->getAngularVelocity());
            be->written = PoseOf(tr);
            be->placed = true;
        }
    }

    // The nearest collider a ray meets among those the broadphase offers.
    struct RayProbe : btBroadphaseRayCallback {
        Vec3 origin, dir;
        float length;
        btVector3 from, to;
        int layerMask;
        bool hitTriggers;
        const ColliderEntry* best = nullptr;
        Volume::RayHit hit{0, Vec3(0)};

        RayProbe(const Vec3& o, const Vec3& d, float len, int mask, bool triggers)
            : origin(o), dir(d), length(len), layerMask(mask), hitTriggers(triggers) {
            from = ToBt(o);
            to = ToBt(o + d * len);
            for (int i = 0; i < 3; ++i) {
                m_rayDirectionInverse[i] = d[i] == 0 ? BT_LARGE_FLOAT : 1 / d[i];
                m_signs[i] = m_rayDirectionInverse[i] < 0;
            }
            m_lambda_max = len;
        }
        bool process(const btBroadphaseProxy* proxy) override {
            // Sweep and prune offers every volume; those the ray misses are skipped cheaply.
            btScalar param = 1;
            btVector3 n;
            if (!btRayAabb(from, to, proxy->m_aabbMin, proxy->m_aabbMax, param, n))
                return true;
            const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            const auto* e = static_cast<const ColliderEntry*>(o->getUserPointer());
            const Collider& c = *e->collider;
            if (c.isTrigger && !hitTriggers)
                return true;
            const int layer = c.gameObject().layer;
            if (layer < 0 || layer >= 32 || ((static_cast<unsigned>(layerMask) >> layer) & 1u) == 0)
                return true;
            const float reach = best ? hit.distance : length;
            if (auto h = e->contact.volume.Raycast(origin, dir, reach)) {
                // Equally near: the older collider, whatever order the broadphase took.
                if (!best || h->distance < hit.distance ||
                    (h->distance == hit.distance && c.serial_ < best->collider->serial_)) {
                    best = e;
                    hit = *h;
                }
            }
            return true;
        }
    };

    void FindOverlaps(std::vector<ContactTracker::Overlap>& out) {
        Bullet& b = B();
        // Only the broadphase runs in the contact world; the pairs it keeps are tested here.
        b.contacts().computeOverlappingPairs();
        btBroadphasePairArray& pairs = b.contacts().getPairCache()->getOverlappingPairArray();
        out.clear();
        for (int i = 0; i < pairs.size(); ++i) {
            const auto* oa =
                static_cast<const btCollisionObject*>(pairs[i].m_pProxy0->m_clientObject);
            const auto* ob =
                static_cast<const btCollisionObject*>(pairs[i].m_pProxy1->m_clientObject);
            auto* ea = static_cast<ColliderEntry*>(oa->getUserPointer());
            auto* eb = static_cast<ColliderEntry*>(ob->getUserPointer());
            // Colliders of one object make no contact with each other.
            if (&ea->collider->gameObject() == &eb->collider->gameObject())
                continue;
            if (ea->contact.volume.Overlaps(eb->contact.volume))
                out.push_back({ea->collider, eb->collider});
        }
    }
};

PhysicsWorld::PhysicsWorld() = default;
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::Add(Collider& c) {
    if (!impl_)
        impl_ = std::make_unique<Impl>();
    c.serial_ = nextSerial_++;
    auto e = std::make_unique<Impl::ColliderEntry>();
    e->collider = &c;
    impl_->colliders.Add(c.serial_, std::move(e));
}

void PhysicsWorld::Remove(Collider& c) {
    if (!impl_)
        return;
    std::unique_ptr<Impl::ColliderEntry> e = impl_->colliders.Remove(c.serial_);
    if (!e)
        return;
    e->collider = nullptr;
    if (impl_->bullet)
        impl_->Take(impl_->bullet->sim, e->solid);
    if (e->contact.inWorld)
        impl_->departed.push_back(std::move(e));
}

void PhysicsWorld::Add(Rigidbody& rb) {
    if (!impl_)
        impl_ = std::make_unique<Impl>();
    rb.serial_ = nextSerial_++;
    auto b = std::make_unique<Impl::BodyEntry>();
    b->rb = &rb;
    impl_->bodies.Add(rb.serial_, std::move(b));
}

void PhysicsWorld::Remove(Rigidbody& rb) {
    if (!impl_)
        return;
    if (std::unique_ptr<Impl::BodyEntry> b = impl_->bodies.Remove(rb.serial_))
        impl_->Release(*b);
}

size_t PhysicsWorld::contactCount() const {
    return impl_ ? impl_->tracker.pairCount() : 0;
}

std::uint64_t PhysicsWorld::placements() const {
    return impl_ ? impl_->placements : 0;
}

void PhysicsWorld::Step(float frameTime) {
    if (!impl_ || frameTime <= 0)
        return;
    Impl& w = *impl_;
    if (w.colliders.empty() && w.bodies.empty() && w.tracker.pairCount() == 0)
        return;
    std::vector<Impl::BodyEntry*> dynamic;
    w.RefreshStatus(true);
    dynamic = w.SyncBodies(frameTime, gravity_);
    if (!dynamic.empty())
        w.SyncSolids();
    if (!dynamic.empty()) {
        const int n = std::clamp(static_cast<int>(std::ceil(frameTime / maxSubstepTime - 1e-4f)), 1,
                                 std::max(maxSubsteps, 1));
        const float h = frameTime / static_cast<float>(n);
        for (int i = 0; i < n; ++i)
            w.B().sim.stepSimulation(h, 0, h);
        w.WriteBack(dynamic);
    }
    // Contacts are found where everything stands after the step.
    w.SyncContacts();
    w.FindOverlaps(w.overlaps);
    w.tracker.Update(w.overlaps, [&w](const Collider& c) {
        const Impl::ColliderEntry* e = w.colliders.Get(c.serial_);
        return e && e->reporting;
    });
    w.tracker.Dispatch();
}

std::optional<RaycastHit> PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction,
                                                float maxDistance, int layerMask,
                                                bool hitTriggers) {
    if (!impl_ || impl_->colliders.empty() || !(maxDistance > 0))
        return std::nullopt;
    const float len = glm::length(direction);
    if (!(len > 0) || !std::isfinite(len))
        return std::nullopt;
    const Vec3 dir = direction / len;
    Impl& w = *impl_;
    // Colliders moved, added or switched since the last step are met where they are now.
    w.RefreshStatus(false);
    w.SyncContacts();
    btCollisionWorld& world = w.B().contacts();
    float length = maxDistance;
    if (!std::isfinite(length)) {
        // As far as the farthest collider, so an endless ray keeps its precision.
        float far = 0;
        btVector3 lo, hi;
        w.Bounds(lo, hi);
        for (int i = 0; i < 8; ++i) {
            const Vec3 corner((i & 1) ? hi.x() : lo.x(), (i & 2) ? hi.y() : lo.y(),
                              (i & 4) ? hi.z() : lo.z());
            far = std::max(far, glm::length(corner - origin));
        }
        length = far + 1;
    }
    length = std::min(length, kMaxRayLength);
    Impl::RayProbe probe(origin, dir, length, layerMask, hitTriggers);
    world.getBroadphase()->rayTest(probe.from, probe.to, probe);
    if (!probe.best)
        return std::nullopt;
    RaycastHit hit;
    hit.collider = probe.best->collider;
    hit.distance = probe.hit.distance;
    hit.point = origin + dir * hit.distance;
    hit.normal = probe.hit.normal;
    return hit;
}

}  // namespace cf
