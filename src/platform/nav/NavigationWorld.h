#pragma once
#include <memory>
#include <optional>

#include "platform/Types.h"

namespace cf {

class NavSystem;

// The engine's navigation: every NavMeshSurface, NavMeshAgent and NavMeshObstacle of its scene.
// Stepped once a frame after the behaviours' Update: obstacles carve the baked meshes, the
// crowds move, and each agent's object takes its agent's position and facing.
class NavigationWorld {
  public:
    NavigationWorld();
    ~NavigationWorld();
    NavigationWorld(const NavigationWorld&) = delete;
    NavigationWorld& operator=(const NavigationWorld&) = delete;

    void Step(float frameTime);

    // The nearest point of any baked mesh within maxDistance of position.
    std::optional<Vec3> SamplePosition(const Vec3& position, float maxDistance) const;

    // The components' side of the world.
    NavSystem& system() { return *system_; }

  private:
    std::unique_ptr<NavSystem> system_;
};

}  // namespace cf
