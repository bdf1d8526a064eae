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
    // A picture as large as the whole canvas (a banner's dim): drawn to the screen's edges,
    // under the notch and the home bar too, while what it holds stays in the safe area.
    bool toScreenEdges = false;
    bool Contains(const Vec2& p) const;
};

// One canvas and its active items in hierarchy order (later items are drawn on top). The
// canvas fills the screen's safe area at one scale on both axes: its designed rectangle
// (1080 x 1920 units) keeps its width on a portrait screen and grows or shrinks along the
// other axis, and each item keeps to the edge it belongs to (RectTransform::anchor).
struct HudCanvas {
    // The fewest units a canvas keeps along its height: a landscape screen shows the HUD as
    // large as it can while the rows along its top and bottom edges still fit.
    static constexpr float kLeastHeight = 1200;
    // The smallest a button's target gets, in points (CSS pixels in a browser).
    static constexpr float kLeastTargetPoints = 44;

    Vec2 centre = Vec2(0);
    Vec2 size = Vec2(1080, 1920);  // as laid out on this screen
    Vec2 designed = Vec2(1080, 1920);
    float pixelsPerUnit = 1;
    float leastTarget = 0;  // canvas units
    // Where the canvas rect lands, in fractions of the screen from its bottom-left corner.
    Vec2 areaLo = Vec2(0);
    Vec2 areaSize = Vec2(1);
    std::vector<HudItem> items;

    // The canvas's units on a safe area that many pixels: its size, and pixels per unit.
    static Vec2 LaidOutSize(const Vec2& designed, const Vec2& safePixels, float* pixelsPerUnit);

    // Pixels (origin bottom-left) of a screen that size to canvas units, and back; canvas
    // units to -1..1 device units.
    Vec2 ScreenToCanvas(const Vec2& pixels, const Vec2& screen) const;
    Vec2 CanvasToScreen(const Vec2& canvas, const Vec2& screen) const;
    Vec2 CanvasToNdc(const Vec2& canvas) const;
    // The topmost button drawn at a canvas point; else, for a small button, the nearest whose
    // target (grown to the least target size about its centre) holds it; or none.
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
