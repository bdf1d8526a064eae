/*
 * Flattens the scene's active canvases into lists of rectangles, then hit-tests presses against
 * them. CollectHud walks down from the roots to each canvas and gathers the items below it in
 * drawing order; the conversions map between screen pixels and canvas units through the safe area.
 * HudPointer searches those lists from the back, so what is drawn last is hit first. The items
 * hold plain pointers into the scene, so a list is good only while those objects live.
 */
#include "platform/HudLayout.h"

#include <algorithm>
#include <cmath>

#include "platform/Button.h"
#include "platform/Canvas.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/Joystick.h"
#include "platform/RectTransform.h"
#include "platform/Scene.h"
#include "platform/Screen.h"
#include "platform/Text.h"

namespace cf {

namespace {

// The absolute value keeps a mirrored object's size positive; with a negative size Contains would
// reject every point.
Vec2 RectSize(const GameObject& o, const RectTransform& r) {
    const Vec3 s = o.transform().lossyScale();
    return Vec2(r.sizeDelta.x * std::fabs(s.x), r.sizeDelta.y * std::fabs(s.y));
}

// Each item is laid out in the rectangle of its nearest ancestor that has one (at the top, the
// canvas's): an image or label without a rectangle of its own fills it, and a label never
// outgrows it.
void CollectItems(GameObject& o, HudCanvas& canvas, Vec2 parentCentre, Vec2 parentSize) {
    if (!o.activeInHierarchy() || o.destroyRequested())
        return;
    auto usable = [](auto* c) { return c && c->enabled() ? c : nullptr; };
    HudItem item;
    item.object = &o;
    item.centre = parentCentre;
    item.size = parentSize;
    item.image = usable(o.GetComponent<Image>());
    item.text = usable(o.GetComponent<Text>());
    const auto* rect = o.GetComponent<RectTransform>();
    if (rect) {
        item.centre = Vec2(o.transform().position());
        item.size = RectSize(o, *rect);
        // Buttons and joysticks count only on an object with its own rectangle; otherwise the
        // inherited size would make the whole parent area clickable.
        item.button = usable(o.GetComponent<Button>());
        item.joystick = usable(o.GetComponent<Joystick>());
    }
    if (rect || item.image || item.text) {
        // Only the copy is clamped, and children are laid out in the unclamped size. A label 500
        // wide in a parent 300 wide is listed as 300, yet its children inherit 500.
        HudItem drawn = item;
        if (drawn.text && parentSize.x > 0 && parentSize.y > 0)
            drawn.size = glm::min(drawn.size, parentSize);
        canvas.items.push_back(drawn);
    }
    for (Transform* c : o.transform().children())
        CollectItems(c->gameObject(), canvas, item.centre, item.size);
}

void FindCanvases(GameObject& o, const Rect& area, std::vector<HudCanvas>& out) {
    if (!o.activeInHierarchy() || o.destroyRequested())
        return;
    if (auto* c = o.GetComponent<Canvas>(); c && c->enabled()) {
        HudCanvas canvas;
        canvas.areaLo = Vec2(area.x, area.y);
        canvas.areaSize = Vec2(area.width, area.height);
        canvas.centre = Vec2(o.transform().position());
        if (auto* r = o.GetComponent<RectTransform>())
            canvas.size = RectSize(o, *r);
        for (Transform* child : o.transform().children())
            CollectItems(child->gameObject(), canvas, canvas.centre, canvas.size);
        out.push_back(std::move(canvas));
        // The search stops here: a canvas nested in this one has already been gathered as ordinary
        // items, and listing it again would duplicate them.
        return;
    }
    for (Transform* child : o.transform().children())
        FindCanvases(child->gameObject(), area, out);
}

}  // namespace

bool HudItem::Contains(const Vec2& p) const {
    return std::fabs(p.x - centre.x) <= size.x * 0.5f && std::fabs(p.y - centre.y) <= size.y * 0.5f;
}

Vec2 HudCanvas::ScreenToCanvas(const Vec2& pixels, const Vec2& screen) const {
    const Vec2 unit(screen.x > 0 ? pixels.x / screen.x : 0.5f,
                    screen.y > 0 ? pixels.y / screen.y : 0.5f);
    // With areaLo (0, 0.1), areaSize (1, 0.8) and a 1080 x 1920 canvas centred on 0, pixel (500,
    // 1800) of a 1000 x 2000 screen is (0.5, 0.9) of the screen, (0.5, 1) of the area and (0, 960)
    // on the canvas. Points outside the safe area are not clamped and land beyond the canvas edge.
    const Vec2 inArea = (unit - areaLo) / glm::max(areaSize, Vec2(1e-6f));
    return centre + (inArea - Vec2(0.5f)) * size;
}

Vec2 HudCanvas::CanvasToScreen(const Vec2& canvas, const Vec2& screen) const {
    return (CanvasToNdc(canvas) + Vec2(1)) * 0.5f * screen;
}

Vec2 HudCanvas::CanvasToNdc(const Vec2& canvas) const {
    // The inverse of ScreenToCanvas, with a canvas of no size mapped to the middle of the area. In
    // the example there, y 960 becomes 1 in the area, 0.9 of the screen and 0.8 in device units.
    const Vec2 inArea(size.x > 0 ? (canvas.x - centre.x) / size.x + 0.5f : 0.5f,
                      size.y > 0 ? (canvas.y - centre.y) / size.y + 0.5f : 0.5f);
    return (areaLo + inArea * areaSize) * 2.0f - Vec2(1);
}

Button* HudCanvas::ButtonAt(const Vec2& canvas) const {
    // A button that is not interactable is passed over, so one beneath it at the same point can
    // still be hit.
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (it->button && it->button->interactable && it->Contains(canvas))
            return it->button;
    return nullptr;
}

bool HudPointer::Press(const std::vector<HudCanvas>& canvases, const Vec2& pixels,
                       const Vec2& screen, const std::function<bool(Button&)>& click) {
    // Lets go of a button still held from an earlier press, which would otherwise stay shown as
    // pressed once held_ is replaced.
    Release();
    // When the click is refused the search moves to the next canvas down, not to another button on
    // this one.
    for (auto c = canvases.rbegin(); c != canvases.rend(); ++c)
        if (Button* b = c->ButtonAt(c->ScreenToCanvas(pixels, screen)); b && click(*b)) {
            // The click may have hidden or removed it; then there is nothing to show held.
            held_ = b;
            if (Button* still = held_.get())
                still->SetPressed(true);
            return true;
        }
    return false;
}

void HudPointer::Release() {
    if (Button* b = held_.get())
        b->SetPressed(false);
    held_ = nullptr;
}

std::vector<HudCanvas> CollectHud(const Scene& scene, const Screen& screen) {
    const Rect safe = screen.safeArea();
    // At least 1, so a screen without a size does not divide by zero. A safe area from y 100 with
    // height 1700 on a 2000 pixel screen becomes 0.05 and 0.85.
    const float w = static_cast<float>(std::max(screen.width, 1));
    const float h = static_cast<float>(std::max(screen.height, 1));
    const Rect area{safe.x / w, safe.y / h, safe.width / w, safe.height / h};
    std::vector<HudCanvas> out;
    for (GameObject* root : scene.Roots())
        FindCanvases(*root, area, out);
    return out;
}

std::vector<HudCanvas> CollectHud(const Scene& scene) {
    return CollectHud(scene, Engine::HasCurrent() ? Engine::Current().screen : Screen());
}

}  // namespace cf
