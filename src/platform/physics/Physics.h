#pragma once
#include <limits>
#include <optional>

#include "platform/Camera.h"
#include "platform/Types.h"
#include "platform/physics/RaycastHit.h"

namespace cf {

// Whether a query meets trigger colliders.
enum class TriggerQuery { UseGlobal, Ignore, Collide };

// Game code's access to the current engine's physics world.
class Physics {
  public:
    // Every layer but 2, the layer objects use to stay out of ray casts by default.
    static constexpr int kDefaultRaycastLayers = ~(1 << 2);
    static constexpr int kAllLayers = ~0;
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    // The nearest enabled collider on an active object whose layer is in layerMask, along the
    // ray within maxDistance. Colliders that contain the origin are not met.
    static std::optional<RaycastHit> Raycast(const Vec3& origin, const Vec3& direction,
                                             float maxDistance = kInfinity,
                                             int layerMask = kDefaultRaycastLayers,
                                             TriggerQuery triggers = TriggerQuery::UseGlobal);
    static std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance = kInfinity,
                                             int layerMask = kDefaultRaycastLayers,
                                             TriggerQuery triggers = TriggerQuery::UseGlobal);

    // Whether ray casts meet triggers when they do not say; true at start.
    static bool queriesHitTriggers();
    static void SetQueriesHitTriggers(bool value);
    static Vec3 gravity();
    static void SetGravity(const Vec3& g);
};

}  // namespace cf
