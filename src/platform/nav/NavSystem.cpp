/*
 * Runs navigation for one engine: it binds agents to the crowd of the nearest usable mesh, cuts
 * obstacles out of the meshes and reuses recent bakes. Components hold the links this code writes,
 * such as surface_, crowdIndex_ and cuts_, and those must be cleared before the mesh they refer to
 * goes away. Step first syncs cuts and rebuilds tiles, then rebinds agents, then advances the
 * crowds and copies the results to the transforms. Between steps, SetDestination, Move and Warp
 * act on the crowd directly, rebinding first where needed.
 */
#include "platform/nav/NavSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/GameObject.h"
#include "platform/NavMeshAgent.h"
#include "platform/nav/NavMeshObstacle.h"
#include "platform/nav/NavMeshSurface.h"
#include "platform/nav/NavigationWorld.h"

namespace cf {

namespace {

// Moved by someone else when its object is this far from where the agent last put it.
constexpr float kMovedAway = 1e-3f;
// An agent is there once its path is this short, whatever its stopping distance.
constexpr float kArrived = 0.01f;
// Tiles a surface may rebuild for carves in one step; more wait for the next.
constexpr int kTileRebuildsPerStep = 64;
// Bakes kept for reuse: the park, the arena and a spare.
constexpr size_t kKeptBakes = 3;

// FNV-1a over the bytes of the values.
struct Hasher {
    std::uint64_t h = 1469598103934665603ull;
    void Bytes(const void* data, size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i)
            h = (h ^ p[i]) * 1099511628211ull;
    }
    template <class T>
    void Values(const std::vector<T>& v) {
        const size_t n = v.size();
        // The length goes in first, so {1},{2,3} and {1,2},{3} hash different bytes although their
        // elements run on alike.
        Bytes(&n, sizeof n);
        Bytes(v.data(), v.size() * sizeof(T));
    }
    template <class T>
    void Value(const T& v) {
        Bytes(&v, sizeof v);
    }
};

// Covers everything a bake depends on. A new build setting has to be added here and in SameInput,
// or a bake made with another value of it would be reused.
std::uint64_t KeyOf(const NavGeometry& g, const NavBuildSettings& s) {
    Hasher h;
    h.Values(g.verts);
    h.Values(g.tris);
    h.Values(g.walkable);
    h.Value(s.agentRadius);
    h.Value(s.agentHeight);
    h.Value(s.agentMaxClimb);
    h.Value(s.agentMaxSlope);
    h.Value(s.cellSize);
    h.Value(s.cellHeight);
    h.Value(s.tileSize);
    return h.h;
}

template <class T>
bool SameBits(const std::vector<T>& a, const std::vector<T>& b) {
    // The empty case is tested first because data() may then be null, which memcmp does not allow
    // even for zero bytes.
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

bool SameInput(const NavGeometry& a, const NavBuildSettings& as, const NavGeometry& b,
               const NavBuildSettings& bs) {
    // Floats are compared by their bits, as they are hashed: 0 and -0 count as different, which
    // costs at most another bake.
    auto same = [](float x, float y) { return std::memcmp(&x, &y, sizeof x) == 0; };
    return SameBits(a.verts, b.verts) && SameBits(a.tris, b.tris) &&
           SameBits(a.walkable, b.walkable) && same(as.agentRadius, bs.agentRadius) &&
           same(as.agentHeight, bs.agentHeight) && same(as.agentMaxClimb, bs.agentMaxClimb) &&
           same(as.agentMaxSlope, bs.agentMaxSlope) && same(as.cellSize, bs.cellSize) &&
           same(as.cellHeight, bs.cellHeight) && as.tileSize == bs.tileSize;
}

template <class T>
void Erase(std::vector<T*>& list, T* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// How far round an agent a surface's mesh counts as under it: its mesh keeps the agent radius
// from edges, so a little more than that across, and a small height.
Vec3 PlacementExtents(const NavMeshData& d) {
    const NavBuildSettings& s = d.settings();
    // With radius 0.5 and cells of 0.2 this is max(1, 0.8) = 1 to each side. The cell term takes
    // over once cells are larger than half the radius, where the mesh edge is coarser.
    const float across = std::max(2 * s.agentRadius, 4 * s.cellSize);
    return Vec3(across, 0.5f * s.agentHeight, across);
}

// A destination off the mesh is taken to the mesh point nearest it within this box.
Vec3 TargetExtents(const NavMeshData& d) {
    const NavBuildSettings& s = d.settings();
    // At least 2 to each side, so small agents can still be sent to a point somewhat off the mesh;
    // a radius of 1 gives 4.
    const float across = std::max(2.0f, 4 * s.agentRadius);
    return Vec3(across, s.agentHeight, across);
}

NavAgentParams ParamsOf(const NavMeshAgent& a, bool still) {
    NavAgentParams p;
    p.radius = a.radius;
    p.height = a.height;
    // A still agent stays in the crowd with a top speed of 0 instead of being removed, so its
    // index remains valid. Negative speeds count as 0.
    p.maxSpeed = still ? 0 : std::max(a.speed, 0.0f);
    // The other types are shifted down by one to the crowd's slots: type 1 becomes slot 0 and type
    // 4 slot 3.
    p.avoidance = a.obstacleAvoidanceType == ObstacleAvoidanceType::NoObstacleAvoidance
                      ? -1
                      : static_cast<int>(a.obstacleAvoidanceType) - 1;
    return p;
}

float Flat(const Vec3& v) {
    return std::sqrt(v.x * v.x + v.z * v.z);
}

// An obstacle's shape in the world, before any surface widens it.
struct WorldShape {
    NavMeshObstacleShape kind = NavMeshObstacleShape::Box;
    Vec3 position = Vec3(0);  // centre
    Vec3 extents = Vec3(0);   // box: half extents; capsule: (radius, half height, radius)
    float yaw = 0;
};

WorldShape ShapeOf(const NavMeshObstacle& o) {
    const Transform& t = o.transform();
    const Vec3 scale = glm::abs(t.lossyScale());
    const Quat r = t.rotation();
    WorldShape w;
    w.kind = o.shape;
    w.position = t.position() + r * (o.center * t.lossyScale());
    if (o.shape == NavMeshObstacleShape::Box) {
        w.extents = glm::abs(o.size) * 0.5f * scale;
        // Only the heading of the turned x axis is kept, so tilt is ignored. A turn by t about y
        // takes x to (cos t, 0, -sin t), hence the minus sign: a quarter turn gives atan2(1, 0),
        // or pi/2.
        const Vec3 ax = r * Vec3(1, 0, 0);
        w.yaw = std::atan2(-ax.z, ax.x);
    } else {
        // An upright cylinder has one radius, so the larger horizontal scale wins: radius 0.5 at
        // scale (2, 1, 3) becomes 1.5.
        const float radius = std::fabs(o.radius) * std::max(scale.x, scale.z);
        w.extents = Vec3(radius, std::fabs(o.height) * scale.y * 0.5f, radius);
    }
    return w;
}

bool SameShape(const WorldShape& a, const WorldShape& b, float moveThreshold) {
    // The threshold applies to position alone; a change of size or heading beyond a thousandth
    // counts at once. Callers compare with the shape last cut, not with the last step, so slow
    // drift adds up: at 0.04 a step and a threshold of 0.1, the third step recuts.
    return a.kind == b.kind && glm::length(a.position - b.position) <= moveThreshold &&
           glm::all(glm::lessThanEqual(glm::abs(a.extents - b.extents), Vec3(1e-3f))) &&
           std::fabs(a.yaw - b.yaw) <= 1e-3f;
}

// The cut on one surface: widened by its agents' radius, and reaching down an agent's height
// so whatever is within head height over the mesh blocks it.
NavCarve CarveFor(const WorldShape& w, const NavBuildSettings& s) {
    NavCarve c;
    const float top = w.position.y + w.extents.y;
    // For agents 2 high, a beam whose underside is 1.5 above the floor reaches down to -0.5 and
    // cuts it. One at 2.5 stops at 0.5 above the floor and leaves it walkable.
    const float bottom = w.position.y - w.extents.y - s.agentHeight;
    if (w.kind == NavMeshObstacleShape::Box) {
        c.kind = NavCarve::Kind::Box;
        c.position = Vec3(w.position.x, (top + bottom) * 0.5f, w.position.z);
        c.halfExtents =
            Vec3(w.extents.x + s.agentRadius, (top - bottom) * 0.5f, w.extents.z + s.agentRadius);
        c.yaw = w.yaw;
    } else {
        c.kind = NavCarve::Kind::Cylinder;
        c.position = Vec3(w.position.x, bottom, w.position.z);
        c.radius = w.extents.x + s.agentRadius;
        c.height = top - bottom;
    }
    return c;
}

bool Overlaps(const WorldShape& w, const NavMeshData& d) {
    // The factor covers the corners of a box at any heading: a square of half extent 1 turned by
    // 45 degrees reaches about 1.41 along an axis. The test below also extends down by the agent
    // height, as CarveFor does.
    const float reach = std::max(w.extents.x, w.extents.z) * 1.5f + d.settings().agentRadius;
    const Vec3 lo = d.boundsMin(), hi = d.boundsMax();
    return w.position.x + reach >= lo.x && w.position.x - reach <= hi.x &&
           w.position.z + reach >= lo.z && w.position.z - reach <= hi.z &&
           w.position.y + w.extents.y >= lo.y &&
           w.position.y - w.extents.y - d.settings().agentHeight <= hi.y;
}

}  // namespace

// ---- the engine's side ------------------------------------------------------------------------

NavigationWorld::NavigationWorld() : system_(std::make_unique<NavSystem>()) {}
NavigationWorld::~NavigationWorld() = default;

void NavigationWorld::Step(float frameTime) {
    system_->Step(frameTime);
}

std::optional<Vec3> NavigationWorld::SamplePosition(const Vec3& position, float maxDistance) const {
    return system_->SamplePosition(position, maxDistance);
}

// ---- membership -------------------------------------------------------------------------------

NavSystem::NavSystem() = default;

NavSystem::~NavSystem() {
    // Components outliving their engine's navigation forget it.
    for (NavMeshSurface* s : surfaces_)
        s->system_ = nullptr;
    for (NavMeshAgent* a : agents_) {
        a->system_ = nullptr;
        a->surface_ = nullptr;
        a->crowdIndex_ = -1;
    }
    for (NavMeshObstacle* o : obstacles_) {
        o->system_ = nullptr;
        o->cuts_.clear();
    }
}

void NavSystem::Add(NavMeshSurface& s) {
    s.system_ = this;
    surfaces_.push_back(&s);
}

void NavSystem::Remove(NavMeshSurface& s) {
    // Called from the surface's destructor: the crowd and the carves go with the mesh, so links
    // are only forgotten and nothing is removed from it. The agents look for another surface
    // later.
    for (NavMeshAgent* a : agents_) {
        if (a->surface_ != &s)
            continue;
        a->surface_ = nullptr;
        a->crowdIndex_ = -1;
        a->recheck_ = true;
    }
    for (NavMeshObstacle* o : obstacles_)
        std::erase_if(o->cuts_, [&](const NavMeshObstacle::Cut& c) { return c.surface == &s; });
    std::erase_if(orphans_, [&](const Orphan& c) { return c.surface == &s; });
    Erase(surfaces_, &s);
    s.system_ = nullptr;
}

void NavSystem::Add(NavMeshAgent& a) {
    a.system_ = this;
    agents_.push_back(&a);
}

void NavSystem::Remove(NavMeshAgent& a) {
    Unbind(a);
    Erase(agents_, &a);
    a.system_ = nullptr;
}

void NavSystem::Add(NavMeshObstacle& o) {
    o.system_ = this;
    obstacles_.push_back(&o);
}

void NavSystem::Remove(NavMeshObstacle& o) {
    // The obstacle cannot try again once it is gone, so DropCut takes over any removal that is
    // refused now.
    for (const NavMeshObstacle::Cut& c : o.cuts_)
        DropCut(*c.surface, c.id);
    o.cuts_.clear();
    Erase(obstacles_, &o);
    o.system_ = nullptr;
}

// ---- surfaces ---------------------------------------------------------------------------------

std::unique_ptr<NavMeshData> NavSystem::Bake(const NavGeometry& g, const NavBuildSettings& s) {
    const std::uint64_t key = KeyOf(g, s);
    // The key only filters quickly; SameInput compares the full input, so two inputs with the same
    // hash cannot share a bake. A hit moves to the back: using A in A, B, C leaves B, C, A.
    for (size_t i = 0; i < kept_.size(); ++i) {
        if (kept_[i].key != key || !SameInput(kept_[i].geometry, kept_[i].settings, g, s))
            continue;
        // The one used last goes to the back, the one to drop first to the front.
        std::rotate(kept_.begin() + static_cast<std::ptrdiff_t>(i),
                    kept_.begin() + static_cast<std::ptrdiff_t>(i) + 1, kept_.end());
        // A null bake is kept as well, so input that gave nothing walkable is not baked again.
        // FromBake makes a new mesh each time, so surfaces sharing a bake have their own carves
        // and crowds.
        const std::shared_ptr<const NavBake>& bake = kept_.back().bake;
        return bake ? NavMeshData::FromBake(*bake) : nullptr;
    }
    ++bakes_;
    std::shared_ptr<const NavBake> bake = NavMeshData::BakeTiles(g, s);
    // The front entry is the one unused for longest, since hits and new bakes both go to the back.
    if (kept_.size() >= kKeptBakes)
        kept_.erase(kept_.begin());
    kept_.push_back({key, g, s, bake});
    return bake ? NavMeshData::FromBake(*bake) : nullptr;
}

bool NavSystem::Usable(const NavMeshSurface& s) const {
    return s.data_ && s.isActiveAndEnabled();
}

void NavSystem::Replace(NavMeshSurface& s, std::unique_ptr<NavMeshData> data) {
    // Must run while the old mesh still exists: Unbind removes the agent from its crowd, and an
    // index left over would point into the new one.
    for (NavMeshAgent* a : agents_) {
        if (a->surface_ != &s)
            continue;
        Unbind(*a);
        a->recheck_ = true;
    }
    // The old ids mean nothing to the new mesh. With its entry gone, an obstacle counts as not yet
    // cut there, and the next SyncObstacles asks for the cut again.
    for (NavMeshObstacle* o : obstacles_)
        std::erase_if(o->cuts_, [&](const NavMeshObstacle::Cut& c) { return c.surface == &s; });
    std::erase_if(orphans_, [&](const Orphan& c) { return c.surface == &s; });
    s.data_ = std::move(data);
    // Called from game code, where every object can be read: agents find their surface now, so
    // a destination set next goes to the new mesh at once.
    for (NavMeshAgent* a : agents_)
        if (a->isActiveAndEnabled())
            Bind(*a, true);
}

void NavSystem::SurfaceEnabled(NavMeshSurface& s) {
    if (!s.data_)
        return;
    // Agents already on another surface are marked too, since this one may be nearer. The search
    // itself waits for the next Step, SetDestination or Move.
    for (NavMeshAgent* a : agents_)
        a->recheck_ = true;
}

void NavSystem::SurfaceDisabled(NavMeshSurface& s) {
    for (NavMeshAgent* a : agents_) {
        if (a->surface_ != &s)
            continue;
        // Unbind leaves hasPath_ and destination_ alone, so the agent asks for the same
        // destination again on the next surface it finds.
        Unbind(*a);
        a->recheck_ = true;
    }
}

NavSystem::Found NavSystem::FindSurface(const Vec3& position) const {
    Found best;
    float bestDistance = 0;
    for (NavMeshSurface* s : surfaces_) {
        if (!Usable(*s))
            continue;
        const std::optional<Vec3> p = s->data_->Nearest(position, PlacementExtents(*s->data_));
        if (!p)
            continue;
        const float d = glm::length(*p - position);
        // Equal distances keep the surface added first.
        if (!best.surface || d < bestDistance) {
            best = {s, *p};
            bestDistance = d;
        }
    }
    return best;
}

std::optional<Vec3> NavSystem::SamplePosition(const Vec3& position, float maxDistance) const {
    std::optional<Vec3> best;
    for (NavMeshSurface* s : surfaces_) {
        if (!Usable(*s))
            continue;
        const std::optional<Vec3> p = s->data_->Nearest(position, Vec3(maxDistance));
        // The query covers a box, whose corners lie beyond maxDistance: for 1, a point off by
        // (0.9, 0, 0.9) is in the box but about 1.27 away, so it is refused.
        if (p && glm::length(*p - position) <= maxDistance &&
            (!best || glm::length(*p - position) < glm::length(*best - position)))
            best = p;
    }
    return best;
}

// ---- agents -----------------------------------------------------------------------------------

void NavSystem::Unbind(NavMeshAgent& a) {
    // Does nothing to a mesh when the agent is not bound, so callers need not check first.
    if (a.surface_ && a.surface_->data_ && a.crowdIndex_ >= 0)
        a.surface_->data_->RemoveAgent(a.crowdIndex_);
    a.surface_ = nullptr;
    a.crowdIndex_ = -1;
}

// With keep, an agent whose nearest surface is still its own is left as it is, path included.
// Without it, the agent is added afresh where its transform stands, which a jump needs because the
// crowd still has the old place.
void NavSystem::Bind(NavMeshAgent& a, bool keep) {
    a.recheck_ = false;
    const Vec3 position = a.transform().position();
    // Recorded even when no surface is found; otherwise Step would see the same move again and
    // search every time.
    a.written_ = position;
    a.placed_ = true;
    const Found f = FindSurface(position);
    if (keep && f.surface && f.surface == a.surface_)
        return;
    Unbind(a);
    if (!f.surface)
        return;
    NavMeshData& d = *f.surface->data_;
    const int index = d.AddAgent(f.point, ParamsOf(a, false));
    if (index < 0)
        return;
    a.surface_ = f.surface;
    a.crowdIndex_ = index;
    // A path asked for earlier is requested again from the new crowd, and given up when this mesh
    // has no point near the destination.
    if (a.hasPath_ && !d.SetTarget(index, a.destination_, TargetExtents(d)))
        a.hasPath_ = false;
}

void NavSystem::AgentEnabled(NavMeshAgent& a) {
    Bind(a, false);
}

void NavSystem::AgentDisabled(NavMeshAgent& a) {
    Unbind(a);
    // hasPath_ is kept, so an agent enabled again resumes its destination through Bind.
    a.placed_ = false;
    a.recheck_ = false;
    a.velocity_ = Vec3(0);
}

bool NavSystem::SetDestination(NavMeshAgent& a, const Vec3& target) {
    // Binding first sends the target to the crowd the agent will be in, not to one it is about to
    // leave.
    if (a.recheck_)
        Bind(a, true);
    if (a.surface_) {
        NavMeshData& d = *a.surface_->data_;
        // A refused target leaves the earlier destination and path flag as they were. An agent
        // without a surface accepts any target.
        if (!d.SetTarget(a.crowdIndex_, target, TargetExtents(d)))
            return false;
    }
    a.destination_ = target;
    a.hasPath_ = true;
    return true;
}

void NavSystem::ResetPath(NavMeshAgent& a) {
    a.hasPath_ = false;
    if (a.surface_)
        a.surface_->data_->ResetTarget(a.crowdIndex_);
}

void NavSystem::Move(NavMeshAgent& a, const Vec3& offset) {
    if (a.recheck_)
        Bind(a, true);
    Transform& t = a.transform();
    if (a.surface_) {
        NavMeshData& d = *a.surface_->data_;
        if (d.Agent(a.crowdIndex_).onMesh) {
            d.MoveBy(a.crowdIndex_, offset);
            // The crowd's position is used instead of adding the offset, since the mesh edge may
            // have stopped the move short.
            t.SetPosition(d.Agent(a.crowdIndex_).position);
            // Read back from the transform, so any rounding there is not taken for a move by
            // someone else in Step.
            a.written_ = t.position();
            return;
        }
        // Off every polygon (the mesh under it was cut away): moved freely, then placed again.
        a.recheck_ = true;
    }
    t.SetPosition(t.position() + offset);
    a.written_ = t.position();
    a.placed_ = true;
}

void NavSystem::Warp(NavMeshAgent& a, const Vec3& position) {
    a.transform().SetPosition(position);
    // Cleared before Bind, which would otherwise request the old destination from the new place.
    a.hasPath_ = false;
    a.velocity_ = Vec3(0);
    if (a.isActiveAndEnabled()) {
        Bind(a, false);
    } else {
        Unbind(a);
        a.placed_ = false;
    }
}

std::optional<NavAgentState> NavSystem::State(const NavMeshAgent& a) const {
    if (!a.surface_)
        return std::nullopt;
    return a.surface_->data_->Agent(a.crowdIndex_);
}

std::optional<float> NavSystem::RemainingDistance(const NavMeshAgent& a) const {
    if (!a.surface_)
        return std::nullopt;
    return a.surface_->data_->RemainingDistance(a.crowdIndex_);
}

// ---- obstacles --------------------------------------------------------------------------------

void NavSystem::DropCut(NavMeshSurface& s, std::uint32_t id) {
    // Without a mesh the cut is already gone. A removal that could not be queued is remembered in
    // orphans_, and SyncObstacles repeats it until it succeeds.
    if (s.data_ && !s.data_->RemoveCarve(id))
        orphans_.push_back({&s, id});
}

void NavSystem::SyncObstacles() {
    std::erase_if(orphans_, [](const Orphan& c) {
        return !c.surface->data_ || c.surface->data_->RemoveCarve(c.id);
    });
    for (NavMeshObstacle* o : obstacles_) {
        const bool want = o->carving && o->isActiveAndEnabled();
        WorldShape w;
        if (want)
            w = ShapeOf(*o);
        const WorldShape last{o->cutShape_, o->cutPosition_, o->cutExtents_, o->cutYaw_};
        // w is only filled in when a cut is wanted, so want is tested before the shapes are
        // compared. A moved obstacle loses its cuts on all surfaces here and asks for new ones
        // further down in the same pass.
        if (o->cut_ && (!want || !SameShape(w, last, std::max(o->carvingMoveThreshold, 0.0f)))) {
            for (const NavMeshObstacle::Cut& c : o->cuts_)
                DropCut(*c.surface, c.id);
            o->cuts_.clear();
            o->cut_ = false;
        }
        if (!want)
            continue;
        if (!o->cut_) {
            // cut_ says that a shape is recorded, not that a mesh has taken it. The recorded shape
            // is used for later surfaces as well, so all cuts agree even if the obstacle has since
            // drifted within its threshold.
            o->cut_ = true;
            o->cutShape_ = w.kind;
            o->cutPosition_ = w.position;
            o->cutExtents_ = w.extents;
            o->cutYaw_ = w.yaw;
        }
        // Surfaces baked since, and cuts the tile cache had no room for yet.
        const WorldShape cut{o->cutShape_, o->cutPosition_, o->cutExtents_, o->cutYaw_};
        // Disabled surfaces are included, so their meshes already have the cuts when they are
        // enabled again.
        for (NavMeshSurface* s : surfaces_) {
            if (!s->data_ || !Overlaps(cut, *s->data_))
                continue;
            if (std::any_of(o->cuts_.begin(), o->cuts_.end(),
                            [&](const NavMeshObstacle::Cut& c) { return c.surface == s; }))
                continue;
            // A refused request adds no entry to cuts_, and that makes the next step try this
            // surface again.
            if (const auto id = s->data_->AddCarve(CarveFor(cut, s->data_->settings())))
                o->cuts_.push_back({s, *id});
        }
    }
}

// ---- the step ---------------------------------------------------------------------------------

void NavSystem::Step(float dt) {
    if (surfaces_.empty())
        return;
    // Comes before UpdateTiles, so cuts queued now can be worked on in this step, before agents
    // look for their surface.
    SyncObstacles();
    bool anyUsable = false;
    for (NavMeshSurface* s : surfaces_) {
        if (s->data_)
            s->data_->UpdateTiles(kTileRebuildsPerStep);
        anyUsable = anyUsable || Usable(*s);
    }

    // Agents whose surface may have changed, and agents someone else moved: both find their
    // surface again (a moved one is placed where it now stands).
    for (NavMeshAgent* a : agents_) {
        if (!a->isActiveAndEnabled())
            continue;
        const bool moved =
            a->placed_ && glm::length(a->transform().position() - a->written_) > kMovedAway;
        // A moved agent is bound afresh even on the same surface, to bring its crowd position
        // along. With no usable surface and no binding there is nothing to search or undo.
        if (moved && (anyUsable || a->surface_))
            Bind(*a, false);
        else if (a->recheck_)
            Bind(*a, true);
    }
    // A zero frame time still syncs cuts and rebinds agents; only the walking is skipped.
    if (dt <= 0 || !anyUsable)
        return;

    struct Held {
        NavMeshAgent* agent;
        Vec3 position;
    };
    std::vector<Held> held;
    for (NavMeshAgent* a : agents_) {
        if (!a->surface_)
            continue;
        NavMeshData& d = *a->surface_->data_;
        const bool still = a->isStopped || a->speed <= 0;
        bool arrived = false;
        if (!still && a->hasPath_) {
            const std::optional<float> left = d.DistanceToEndInSight(a->crowdIndex_);
            // The distance is unknown until the end is in sight, and then the agent keeps going.
            // With a stopping distance of 0 it arrives within 0.01.
            arrived = left && *left <= std::max(a->stoppingDistance, kArrived);
        }
        // Arrival is judged anew each step and the path is kept, so an agent that ends up farther
        // off sets out again. Unlike a still one, an arrived agent is not held in place below.
        d.SetParams(a->crowdIndex_, ParamsOf(*a, still || arrived));
        // Taken before the crowds advance, to be restored afterwards.
        if (still)
            held.push_back({a, d.Agent(a->crowdIndex_).position});
    }
    for (NavMeshSurface* s : surfaces_)
        if (Usable(*s))
            s->data_->UpdateCrowd(dt);
    // Standing still means not being pushed either.
    for (const Held& h : held)
        h.agent->surface_->data_->Hold(h.agent->crowdIndex_, h.position);

    for (NavMeshAgent* a : agents_) {
        if (!a->surface_)
            continue;
        const NavAgentState st = a->surface_->data_->Agent(a->crowdIndex_);
        Transform& t = a->transform();
        t.SetPosition(st.position);
        a->written_ = t.position();
        a->velocity_ = st.velocity;
        // Below 0.01 horizontally the heading is kept, since the direction of so small a velocity
        // is mostly noise. Climbing does not count, and the y part is dropped so the agent stays
        // upright.
        if (Flat(st.velocity) > 1e-2f)
            a->Face(Vec3(st.velocity.x, 0, st.velocity.z), dt);
    }
}

}  // namespace cf
