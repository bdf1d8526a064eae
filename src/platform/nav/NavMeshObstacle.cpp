/*
 * Keeps an obstacle in the current engine's navigation system for as long as it lives and names
 * its settings for Fields. The cutting itself is done by NavSystem, which sets system_ when the
 * obstacle is added.
 */
#include "platform/nav/NavMeshObstacle.h"

#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/nav/NavSystem.h"

namespace cf {

NavMeshObstacle::NavMeshObstacle() {
    if (Engine::HasCurrent())
        Engine::Current().navigation.system().Add(*this);
}

NavMeshObstacle::~NavMeshObstacle() {
    // Null when no engine was current at construction or the system was destroyed first. Otherwise
    // Remove also takes the obstacle's cuts out of the meshes.
    if (system_)
        system_->Remove(*this);
}

void NavMeshObstacle::Describe(Fields<NavMeshObstacle>& f) {
    // enabled_ is inherited, so its address has the base class's member type until the cast.
    f.Field("enabled", static_cast<bool NavMeshObstacle::*>(&NavMeshObstacle::enabled_),
            "Whether the obstacle cuts the mesh.")
        .Field("shape", &NavMeshObstacle::shape, "Box, or Capsule (an upright cylinder).")
        .Field("center", &NavMeshObstacle::center, "Offset of the shape in the object's space.")
        .Field("size", &NavMeshObstacle::size, "Box: full extents.")
        .Field("radius", &NavMeshObstacle::radius, "Capsule: radius.")
        .Field("height", &NavMeshObstacle::height, "Capsule: height, end to end.")
        .Field("carving", &NavMeshObstacle::carving, "Cuts its shape out of the baked meshes.")
        .Field("carvingMoveThreshold", &NavMeshObstacle::carvingMoveThreshold,
               "How far it moves before the cut follows it.");
}

}  // namespace cf
