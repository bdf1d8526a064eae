#pragma once
// The navigation world's bookkeeping, shared by the navigation components' sources.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Types.h"
#include "platform/nav/NavMeshData.h"

namespace cf {

class NavMeshAgent;
class NavMeshObstacle;
class NavMeshSurface;

class NavSystem {
  public:
    NavSystem();
    ~NavSystem();
    NavSystem(const NavSystem&) = delete;
    NavSystem& operator=(const NavSystem&) = delete;

    // Called by the components' constructors and destructors. A destructor may run while the
    // scene is being cleared, when other objects' transforms can no longer be read: leaving
    // touches only the navigation's own state.
    void Add(NavMeshSurface& s);
    void Remove(NavMeshSurface& s);
    void Add(NavMeshAgent& a);
    void Remove(NavMeshAgent& a);
    void Add(NavMeshObstacle& o);
    void Remove(NavMeshObstacle& o);

    // A mesh of the geometry. The same geometry with the same settings is baked once: a level
    // spawned again brings the same park, and its mesh is made from the bake kept.
    std::unique_ptr<NavMeshData> Bake(const NavGeometry& geometry,
                                      const NavBuildSettings& settings);
    // How many bakes really ran.
    int bakes() const { return bakes_; }
    // Drops the kept bakes: the next of each geometry bakes again.
    void ForgetBakes() { kept_.clear(); }

    // A surface's new mesh, or none; its agents leave it and every agent finds its surface.
    void Replace(NavMeshSurface& s, std::unique_ptr<NavMeshData> data);
    // A surface became usable or stopped being so.
    void SurfaceEnabled(NavMeshSurface& s);
    void SurfaceDisabled(NavMeshSurface& s);

    void AgentEnabled(NavMeshAgent& a);
    void AgentDisabled(NavMeshAgent& a);
    bool SetDestination(NavMeshAgent& a, const Vec3& target);
    void ResetPath(NavMeshAgent& a);
    void Move(NavMeshAgent& a, const Vec3& offset);
    void Warp(NavMeshAgent& a, const Vec3& position);
    std::optional<NavAgentState> State(const NavMeshAgent& a) const;
    std::optional<float> RemainingDistance(const NavMeshAgent& a) const;

    void Step(float dt);
    std::optional<Vec3> SamplePosition(const Vec3& position, float maxDistance) const;

  private:
    struct Found {
        NavMeshSurface* surface = nullptr;
        Vec3 point = Vec3(0);
    };
    // The usable surface whose mesh lies nearest under the position.
    Found FindSurface(const Vec3& position) const;
    // Puts the agent on the surface under it (or none). With keep, an agent already on that
    // surface stays as it is.
    void Bind(NavMeshAgent& a, bool keep);
    void Unbind(NavMeshAgent& a);
    void SyncObstacles();
    void DropCut(NavMeshSurface& s, std::uint32_t id);
    bool Usable(const NavMeshSurface& s) const;

    std::vector<NavMeshSurface*> surfaces_;
    std::vector<NavMeshAgent*> agents_;
    std::vector<NavMeshObstacle*> obstacles_;
    // Carves to take out again once the tile cache has room for the request.
    struct Orphan {
        NavMeshSurface* surface;
        std::uint32_t id;
    };
    std::vector<Orphan> orphans_;
    // The last few bakes, each with its whole input: the key finds one, the input confirms it.
    struct KeptBake {
        std::uint64_t key = 0;
        NavGeometry geometry;
        NavBuildSettings settings;
        std::shared_ptr<const NavBake> bake;  // none: nothing walkable came out
    };
    std::vector<KeptBake> kept_;
    int bakes_ = 0;
};

}  // namespace cf
