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

// Where a top item holds its place along one axis, from -0.5 (the low edge) to 0.5: its anchor
// when it has one, else by where it stands in the designed canvas (the outer thirds keep to
// their edge, the middle one to the centre).
float AnchorAlong(float anchor, float place, float designed) {
    if (anchor >= 0)
        return std::min(anchor, 1.0f) - 0.5f;
    if (place > designed / 6)
        return 0.5f;
    if (place < -designed / 6)
        return -0.5f;
    return 0;
}

struct Parent {
    Vec2 centre, size;
    Vec2 shift;  // how far the layout moved this part of the canvas from its design
    // Per axis: no rectangle between here and the canvas but ones that fill it along that axis.
    bool top[2] = {true, true};
};

// Each item is laid out in the rectangle of its nearest ancestor that has one (at the top, the
// canvas's): an image or label without a rectangle of its own fills it, and a label never
// outgrows it. An item with a rectangle right under the canvas keeps to its anchor; one the
// canvas's designed size along an axis fills the canvas along it, and what it holds keeps to
// its own anchors along that axis; everything under any other rectangle moves with it.
void CollectItems(GameObject& o, HudCanvas& canvas, const Parent& parent) {
    if (!o.activeInHierarchy() || o.destroyRequested())
        return;
    auto usable = [](auto* c) { return c && c->enabled() ? c : nullptr; };
    HudItem item;
    item.object = &o;
    item.centre = parent.centre;
    item.size = parent.size;
    item.image = usable(o.GetComponent<Image>());
    item.text = usable(o.GetComponent<Text>());
    Parent mine = parent;
    const auto* rect = o.GetComponent<RectTransform>();
    if (rect) {
        const Vec2 at = Vec2(o.transform().position());
        item.size = RectSize(o, *rect);
        const Vec2 place = at - canvas.centre;
        for (int axis = 0; axis < 2; ++axis) {
            mine.top[axis] = false;
            if (!parent.top[axis])
                continue;
            if (std::fabs(item.size[axis] - canvas.designed[axis]) < 0.5f) {
                item.size[axis] = canvas.size[axis];
                mine.shift[axis] = -place[axis];
                // A layer that covers the canvas (a banner's dim, a hint's frame) places what
                // it holds as the canvas would.
                mine.top[axis] = true;
            } else {
                mine.shift[axis] =
                    AnchorAlong(rect->anchor[axis], place[axis], canvas.designed[axis]) *
                    (canvas.size[axis] - canvas.designed[axis]);
            }
        }
        item.centre = at + mine.shift;
        item.toScreenEdges = item.image && mine.top[0] && mine.top[1];
        item.button = usable(o.GetComponent<Button>());
        item.joystick = usable(o.GetComponent<Joystick>());
    }
    if (rect || item.image || item.text) {
        HudItem drawn = item;
        if (drawn.text && parent.size.x > 0 && parent.size.y > 0)
            drawn.size = glm::min(drawn.size, parent.size);
        canvas.items.push_back(drawn);
    }
    mine.centre = item.centre;
    mine.size = item.size;
    for (Transform* c : o.transform().children())
        CollectItems(c->gameObject(), canvas, mine);
}

void FindCanvases(GameObject& o, const Screen& screen, std::vector<HudCanvas>& out) {
    if (!o.activeInHierarchy() || o.destroyRequested())
        return;
    if (auto* c = o.GetComponent<Canvas>(); c && c->enabled()) {
        const Rect safe = screen.safeArea();
        const float w = static_cast<float>(std::max(screen.width, 1));
        const float h = static_cast<float>(std::max(screen.height, 1));
        HudCanvas canvas;
        canvas.areaLo = Vec2(safe.x / w, safe.y / h);
        canvas.areaSize = Vec2(safe.width / w, safe.height / h);
        canvas.centre = Vec2(o.transform().position());
        if (auto* r = o.GetComponent<RectTransform>())
            canvas.designed = RectSize(o, *r);
        canvas.size = HudCanvas::LaidOutSize(canvas.designed, Vec2(safe.width, safe.height),
                                             &canvas.pixelsPerUnit);
        canvas.leastTarget = HudCanvas::kLeastTargetPoints * std::max(screen.pixelsPerPoint, 0.0f) /
                             std::max(canvas.pixelsPerUnit, 1e-6f);
        const Parent top{canvas.centre, canvas.size, Vec2(0), {true, true}};
        for (Transform* child : o.transform().children())
            CollectItems(child->gameObject(), canvas, top);
        out.push_back(std::move(canvas));
        return;
    }
    for (Transform* child : o.transform().children())
        FindCanvases(child->gameObject(), screen, out);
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

Vec2 HudCanvas::LaidOutSize(const Vec2& designed, const Vec2& safePixels, float* pixelsPerUnit) {
    const Vec2 d = glm::max(designed, Vec2(1e-3f));
    const Vec2 safe = glm::max(safePixels, Vec2(1));
    const float scale = std::min(safe.x / d.x, safe.y / std::min(kLeastHeight, d.y));
    if (pixelsPerUnit)
        *pixelsPerUnit = scale;
    return safe / scale;
}

Button* HudCanvas::ButtonAt(const Vec2& canvas) const {
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (it->button && it->button->interactable && it->Contains(canvas))
            return it->button;
    // Near a button too small for a fingertip: the nearest one whose grown target holds it.
    Button* nearest = nullptr;
    float best = 0;
    for (const HudItem& item : items) {
        if (!item.button || !item.button->interactable)
            continue;
        HudItem target = item;
        target.size = glm::max(item.size, Vec2(leastTarget));
        const float d = glm::length(canvas - item.centre);
        if (target.size != item.size && target.Contains(canvas) && (!nearest || d < best)) {
            nearest = item.button;
            best = d;
        }
    }
    return nearest;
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
    std::vector<HudCanvas> out;
    for (GameObject* root : scene.Roots())
        FindCanvases(*root, screen, out);
    return out;
}

std::vector<HudCanvas> CollectHud(const Scene& scene) {
    return CollectHud(scene, Engine::HasCurrent() ? Engine::Current().screen : Screen());
}

}  // namespace cf
