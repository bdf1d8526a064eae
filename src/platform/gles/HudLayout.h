#pragma once
#include <vector>

#include "platform/Types.h"

namespace cf {

class Button;
class GameObject;
class Image;
class Joystick;
class Scene;
class Text;

// One HUD rectangle: an active object with a RectTransform under a canvas.
struct HudItem {
    GameObject* object = nullptr;
    Vec2 centre = Vec2(0);  // canvas units
    Vec2 size = Vec2(0);
    Image* image = nullptr;
    Text* text = nullptr;
    Button* button = nullptr;
    Joystick* joystick = nullptr;
    bool Contains(const Vec2& p) const;
};

// One canvas and its active items in hierarchy order (later items are drawn on top). The
// canvas rect is stretched over the whole screen.
struct HudCanvas {
    Vec2 centre = Vec2(0);
    Vec2 size = Vec2(1080, 1920);
    std::vector<HudItem> items;

    // Pixels (origin bottom-left) to canvas units, and canvas units to -1..1 device units.
    Vec2 ScreenToCanvas(const Vec2& pixels, const Vec2& screen) const;
    Vec2 CanvasToNdc(const Vec2& canvas) const;
    // The topmost button that takes clicks at a canvas point, or none.
    Button* ButtonAt(const Vec2& canvas) const;
};

// Every active canvas of the scene, in hierarchy order.
std::vector<HudCanvas> CollectHud(const Scene& scene);

}  // namespace cf
