#pragma once
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/EnumNames.h"
#include "platform/Types.h"

namespace cf {

template <class T>
class Fields;
class NavSystem;
class NavMeshSurface;

enum class NavMeshObstacleShape { Capsule, Box };
template <>
struct EnumNames<NavMeshObstacleShape> {
    static constexpr std::array<std::string_view, 2> names{"Capsule", "Box"};
};

// A shape in its object's space that, while carving and enabled on an active object, cuts
// itself (widened by the agents' radius) out of every baked mesh it stands on, so agents go
// round it or are stopped by it. A box turns with its object about y only; a capsule is an
// upright cylinder. The cut follows the object once it has moved carvingMoveThreshold, and
// leaves the mesh whole again when it is disabled.
class NavMeshObstacle : public Behaviour {
  public:
    NavMeshObstacle();
    ~NavMeshObstacle() override;

    NavMeshObstacleShape shape = NavMeshObstacleShape::Box;
    Vec3 center = Vec3(0);
    Vec3 size = Vec3(1);  // box: full extents
    float radius = 0.5f;  // capsule
    float height = 2;     // capsule
    bool carving = true;
    float carvingMoveThreshold = 0.1f;

    static void Describe(Fields<NavMeshObstacle>& f);

  private:
    friend class NavSystem;
    struct Cut {
        NavMeshSurface* surface;
        std::uint32_t id;
    };
    NavSystem* system_ = nullptr;
    std::vector<Cut> cuts_;
    // The shape last cut, in world space.
    Vec3 cutPosition_ = Vec3(0);
    Vec3 cutExtents_ = Vec3(0);
    float cutYaw_ = 0;
    NavMeshObstacleShape cutShape_ = NavMeshObstacleShape::Box;
    bool cut_ = false;
};

}  // namespace cf
