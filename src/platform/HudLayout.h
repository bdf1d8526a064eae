#pragma once
#include <functional>
#include <vector>

#include "platform/Button.h"
#include "platform/Ref.h"
#include "platform/Types.h"

namespace cf {

class GameObject;
class Image;
class Joystick;
class Scene;
class Screen;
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
// canvas rect is stretched over the screen's safe area.
struct HudCanvas {
    Vec2 centre = Vec2(0);
    Vec2 size = Vec2(1080, 1920);
    // Where the canvas rect lands, in fractions of the screen from its bottom-left corner.
    Vec2 areaLo = Vec2(0);
    Vec2 areaSize = Vec2(1);
    std::vector<HudItem> items;

    // Pixels (origin bottom-left) of a screen that size to canvas units, and back; canvas
    // units to -1..1 device units.
    Vec2 ScreenToCanvas(const Vec2& pixels, const Vec2& screen) const;
    Vec2 CanvasToScreen(const Vec2& canvas, const Vec2& screen) const;
    Vec2 CanvasToNdc(const Vec2& canvas) const;
    // The topmost button that takes clicks at a canvas point, or none.
    Button* ButtonAt(const Vec2& canvas) const;
};

// The pointer on the HUD: a press on a button clicks it at once, as before, and shows it held
// down until the pointer goes up.
class HudPointer {
  public:
    // True when the press went to a button, topmost canvas first; then the game's pointer
    // does not see it.
    // `click` is how the press reaches the button (the router clicks through Input, so that
    // recordings hear it); it returns whether the button took it.
    bool Press(
        const std::vector<HudCanvas>& canvases, const Vec2& pixels, const Vec2& screen,
        const std::function<bool(Button&)>& click = [](Button& b) { return b.Click(); });
    void Release();

  private:
    Ref<Button> held_;
};

// Every active canvas of the scene, in hierarchy order, laid out on that screen (without one,
// the current engine's).
std::vector<HudCanvas> CollectHud(const Scene& scene, const Screen& screen);
std::vector<HudCanvas> CollectHud(const Scene& scene);

}  // namespace cf
