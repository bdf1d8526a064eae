/*
 * Turns the solid colliders under an object into triangles and has a navigation mesh baked from
 * them. With a navigation system, both the bake and the swap of meshes go through it, so that
 * bakes can be reused and agents and cuts let go of the old mesh. Without one, the surface bakes
 * and owns its mesh alone. Enabling and disabling only tell the system; neither touches the mesh.
 */
#include "platform/nav/NavMeshSurface.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/nav/NavMeshData.h"
#include "platform/nav/NavSystem.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace cf {

namespace {

// A collider's volume in the world, with its object's scale as physics applies it.
void AddCollider(NavGeometry& g, const Collider& c, bool walk) {
    const ColliderShape s = c.Shape();
    const Transform& t = c.transform();
    const Vec3 scale = t.lossyScale();
    const Vec3 a = glm::abs(scale);
    const Quat r = t.rotation();
    // The offset takes the signed scale, so a mirrored object mirrors it too, while the sizes
    // below use absolute values.
    const Vec3 center = t.position() + r * (c.center * scale);
    switch (s.kind) {
        case ColliderShape::Kind::None:
            break;
        case ColliderShape::Kind::Box:
            g.AddBox(center, r, glm::abs(s.size) * 0.5f * a, walk);
            break;
        case ColliderShape::Kind::Sphere:
            g.AddSphere(center, std::fabs(s.radius) * std::max({a.x, a.y, a.z}), walk);
            break;
        case ColliderShape::Kind::Capsule: {
            const float radius = std::fabs(s.radius) * std::max(a.x, a.z);
            // The height counts both round ends: height 2 and radius 0.5 at scale 1 leave a
            // cylinder of 1, passed on as 0.5. A capsule shorter than its diameter becomes a
            // sphere.
            const float cylinder = std::max(std::fabs(s.height) * a.y - 2 * radius, 0.0f);
            g.AddCapsule(center, glm::normalize(r * Vec3(0, 1, 0)), radius, cylinder * 0.5f, walk);
            break;
        }
    }
}

}  // namespace

NavMeshSurface::NavMeshSurface() {
    if (Engine::HasCurrent())
        Engine::Current().navigation.system().Add(*this);
}

NavMeshSurface::~NavMeshSurface() {
    if (system_)
        system_->Remove(*this);
}

bool NavMeshSurface::BuildNavMesh() {
    NavGeometry g;
    for (Collider* c : gameObject().GetComponentsInChildren<Collider>()) {
        if (!c->enabled() || c->isTrigger)
            continue;
        // Anything with a body is an actor (a fighter's limbs, a carried bot), not the level's
        // ground or walls: baking it would cut holes where the actors stand at bake time.
        if (c->attachedRigidbody())
            continue;
        const int layer = c->gameObject().layer;
        // The range test keeps the shift within an int's bits. A layer outside 0 to 31 is baked as
        // blocking, whatever the mask; layer 3 is ground when the mask contains 8.
        const bool walk = layer >= 0 && layer < 32 && (layerMask & (1 << layer)) != 0;
        AddCollider(g, *c, walk);
    }
    NavBuildSettings s;
    s.agentRadius = agentRadius;
    s.agentHeight = agentHeight;
    s.agentMaxClimb = agentMaxClimb;
    s.agentMaxSlope = agentMaxSlope;
    s.cellSize = cellSize;
    // Heights are sampled twice as finely as the ground plan: cells of 0.2 are 0.1 high.
    s.cellHeight = cellSize * 0.5f;
    s.tileSize = tileSize;
    std::unique_ptr<NavMeshData> data = system_ ? system_->Bake(g, s) : NavMeshData::Bake(g, s);
    if (!data && Engine::HasCurrent())
        Engine::Current().log.Write(fmt::format(
            "NavMeshSurface on '{}': nothing walkable under it, no navigation mesh built",
            gameObject().name));
    // A failed bake passes null here too, so the old mesh goes in either case. The system must do
    // the swap, because agents and obstacles hold indices and ids into the old mesh.
    if (system_)
        system_->Replace(*this, std::move(data));
    else
        data_ = std::move(data);
    return hasData();
}

void NavMeshSurface::RemoveData() {
    if (system_)
        system_->Replace(*this, nullptr);
    else
        data_.reset();
}

int NavMeshSurface::polygonCount() const {
    return data_ ? data_->polygonCount() : 0;
}

void NavMeshSurface::Start() {
    if (buildOnStart)
        BuildNavMesh();
}

void NavMeshSurface::OnEnable() {
    if (system_)
        system_->SurfaceEnabled(*this);
}

void NavMeshSurface::OnDisable() {
    // Agents are taken off the mesh, but data_ stays, so enabling the surface again needs no bake.
    if (system_)
        system_->SurfaceDisabled(*this);
}

void NavMeshSurface::Describe(Fields<NavMeshSurface>& f) {
    f.Field("layerMask", &NavMeshSurface::layerMask,
            "Layers whose solid colliders are ground; solid colliders on other layers only "
            "stand in the way.")
        .Field("agentRadius", &NavMeshSurface::agentRadius,
               "Radius of the agents: the mesh keeps this far from walls and edges.")
        .Field("agentHeight", &NavMeshSurface::agentHeight,
               "Height of the agents: the room they need overhead.")
        .Field("agentMaxClimb", &NavMeshSurface::agentMaxClimb, "Highest step the agents walk up.")
        .Field("agentMaxSlope", &NavMeshSurface::agentMaxSlope,
               "Steepest ground, in degrees, the agents walk on.")
        .Field("cellSize", &NavMeshSurface::cellSize,
               "Size of the cells the ground is sampled in; smaller is finer and slower.")
        .Field("tileSize", &NavMeshSurface::tileSize,
               "Cells along a tile's side; obstacles rebuild whole tiles.")
        .Field("buildOnStart", &NavMeshSurface::buildOnStart, "Bakes the mesh in its Start.");
}

}  // namespace cf
