#pragma once
#include <nlohmann/json_fwd.hpp>

namespace cf {

class Scene;

// Every live object with its path, tag, layer, active flags, world pose and each component's
// declared fields under their data names.
class SceneDump {
  public:
    static nlohmann::ordered_json Dump(const Scene& scene);
};

}  // namespace cf
