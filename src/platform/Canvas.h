#pragma once
#include "platform/Component.h"
#include "platform/EnumNames.h"
#include "platform/Ref.h"

namespace cf {

template <class T>
class Fields;
class Camera;

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };
template <>
struct EnumNames<RenderMode> {
    static constexpr std::array<std::string_view, 3> names{"ScreenSpaceOverlay",
                                                           "ScreenSpaceCamera", "WorldSpace"};
};

// The HUD canvas: drawn over the screen or, in camera mode, at a plane distance before a camera.
class Canvas : public Component {
  public:
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    Ref<Camera> worldCamera;
    float planeDistance = 100;
    static void Describe(Fields<Canvas>& f);
};

}  // namespace cf
