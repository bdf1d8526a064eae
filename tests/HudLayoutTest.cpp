#include <gtest/gtest.h>

#include <string>

#include <glm/geometric.hpp>

#include "idle/Caesar.h"
#include "platform/Button.h"
#include "platform/Canvas.h"
#include "platform/Engine.h"
#include "platform/HudLayout.h"
#include "platform/Image.h"
#include "platform/RectTransform.h"
#include "platform/Screen.h"

namespace cf {
namespace {

// A canvas of the game's design size with a few items at the places the game's HUD uses.
class HudLayoutTest : public ::testing::Test {
  protected:
    Engine e_;
    GameObject* canvas_ = nullptr;

    void SetUp() override {
        canvas_ = e_.scene.CreateObject("Canvas");
        canvas_->AddComponent<Canvas>();
        canvas_->AddComponent<RectTransform>()->sizeDelta = Vec2(1080, 1920);
    }
    GameObject* Item(const std::string& name, Vec2 at, Vec2 size, bool button = false,
                     GameObject* parent = nullptr) {
        GameObject* o = e_.scene.CreateObject(name, &(parent ? parent : canvas_)->transform());
        o->transform().SetPosition(Vec3(at, 0));
        o->AddComponent<RectTransform>()->sizeDelta = size;
        o->AddComponent<Image>();
        if (button)
            o->AddComponent<Button>();
        return o;
    }
    static Screen Make(int w, int h, Screen::Insets insets = {}, float ppp = 1) {
        Screen s;
        s.width = w;
        s.height = h;
        s.insets = insets;
        s.pixelsPerPoint = ppp;
        return s;
    }
    static Vec2 Size(const Screen& s) {
        return Vec2(static_cast<float>(s.width), static_cast<float>(s.height));
    }
    // An item's drawn box in pixels: centre and size.
    static std::pair<Vec2, Vec2> Pixels(const HudCanvas& c, const HudItem& item, const Screen& s) {
        const Vec2 perUnit = c.areaSize * Size(s) / c.size;
        return {c.CanvasToScreen(item.centre, Size(s)), item.size * perUnit};
    }
    static const HudItem& Find(const HudCanvas& c, const std::string& name) {
        for (const HudItem& item : c.items)
            if (item.object->name == name)
                return item;
        ADD_FAILURE() << name;
        return c.items.front();
    }
};

// The screens a phone, a tablet and a window give, with and without a notch: one scale on both
// axes (a square stays square), the canvas filling the safe area, each item at the edge it
// belongs to.
TEST_F(HudLayoutTest, ItemsKeepTheirShapeAndTheirEdgeOnEveryScreen) {
    Item("Square", Vec2(380, 860), Vec2(80, 80));   // top right: the coin counter's place
    Item("Bottom", Vec2(0, -600), Vec2(500, 160));  // bottom middle: the start button's
    Item("Middle", Vec2(0, 0), Vec2(200, 200));
    Item("Fill", Vec2(0), Vec2(1080, 1920));  // the canvas's size: fills it on any screen
    struct Case {
        const char* name;
        Screen screen;
        float pixelsPerUnit;
    };
    const Case cases[] = {
        {"design", Make(1080, 1920), 1},
        {"notched phone", Make(390, 844, {0, 47, 0, 34}), 390.0f / 1080},
        {"its pixels", Make(1170, 2532, {0, 141, 0, 102}, 3), 1170.0f / 1080},
        {"on its side", Make(844, 390, {47, 0, 47, 21}), 369.0f / 1200},
        {"tablet", Make(1024, 768), 768.0f / 1200},
        {"tall tablet", Make(768, 1024), 768.0f / 1080},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto canvases = CollectHud(e_.scene, c.screen);
        ASSERT_EQ(canvases.size(), 1u);
        const HudCanvas& hud = canvases[0];
        const Rect safe = c.screen.safeArea();
        EXPECT_NEAR(hud.pixelsPerUnit, c.pixelsPerUnit, 1e-4);
        EXPECT_NEAR(hud.size.x * hud.pixelsPerUnit, safe.width, 0.05);
        EXPECT_NEAR(hud.size.y * hud.pixelsPerUnit, safe.height, 0.05);

        const auto [sq, sqSize] = Pixels(hud, Find(hud, "Square"), c.screen);
        EXPECT_NEAR(sqSize.x, sqSize.y, 1e-3);
        EXPECT_NEAR(sqSize.x, 80 * c.pixelsPerUnit, 1e-3);
        // The top-right item keeps its distance (in units) to the safe area's top and right.
        const float top = safe.y + safe.height - (sq.y + sqSize.y * 0.5f);
        const float right = safe.x + safe.width - (sq.x + sqSize.x * 0.5f);
        EXPECT_NEAR(top / c.pixelsPerUnit, 1920 / 2 - 860 - 40, 0.05);
        EXPECT_NEAR(right / c.pixelsPerUnit, 1080 / 2 - 380 - 40, 0.05);

        const auto [bottom, bottomSize] = Pixels(hud, Find(hud, "Bottom"), c.screen);
        EXPECT_NEAR((bottom.y - bottomSize.y * 0.5f - safe.y) / c.pixelsPerUnit,
                    1920 / 2 - 600 - 80, 0.05);
        EXPECT_NEAR(bottom.x, safe.x + safe.width * 0.5f, 0.05);
        const auto [middle, middleSize] = Pixels(hud, Find(hud, "Middle"), c.screen);
        EXPECT_NEAR(middle.x, safe.x + safe.width * 0.5f, 0.05);
        EXPECT_NEAR(middle.y, safe.y + safe.height * 0.5f, 0.05);

        const auto [fill, fillSize] = Pixels(hud, Find(hud, "Fill"), c.screen);
        EXPECT_NEAR(fillSize.x, safe.width, 0.05);
        EXPECT_NEAR(fillSize.y, safe.height, 0.05);
    }
}

// An anchor given in data wins over the item's third; what sits under an item moves with it.
TEST_F(HudLayoutTest, AnAnchorAndTheChildrenOfAnItemFollowIt) {
    GameObject* panel = Item("Panel", Vec2(300, 0), Vec2(200, 200));  // right third: right edge
    GameObject* child = Item("Child", Vec2(300, 50), Vec2(20, 20), false, panel);
    GameObject* pinned = Item("Pinned", Vec2(300, 0), Vec2(200, 200));
    pinned->GetComponent<RectTransform>()->anchor = Vec2(0.5f, 1);  // the top's middle
    const Screen wide = Make(2400, 1200);  // 2400 x 1200 units at one pixel each
    const HudCanvas hud = CollectHud(e_.scene, wide).at(0);
    ASSERT_NEAR(hud.pixelsPerUnit, 1, 1e-5);
    EXPECT_NEAR(Find(hud, "Panel").centre.x, 300 + (2400 - 1080) / 2.0f, 1e-3);
    EXPECT_NEAR(Find(hud, "Panel").centre.y, 0, 1e-3);
    EXPECT_NEAR(Find(hud, "Child").centre.x - Find(hud, "Panel").centre.x, 0, 1e-3);
    EXPECT_NEAR(Find(hud, "Child").centre.y - Find(hud, "Panel").centre.y, 50, 1e-3);
    EXPECT_NEAR(Find(hud, "Pinned").centre.x, 300, 1e-3);
    EXPECT_NEAR(Find(hud, "Pinned").centre.y, (1200 - 1920) / 2.0f, 1e-3);
    (void)child;
}

// A layer the canvas's size (a banner over a dim) is no frame of its own: what it holds keeps
// to the same edges as its neighbours on the canvas, so a banner stays above the button under it.
TEST_F(HudLayoutTest, WhatAFullCanvasLayerHoldsKeepsToItsOwnEdge) {
    GameObject* layer = Item("Layer", Vec2(0), Vec2(1080, 1920));
    Item("Banner", Vec2(0, -370), Vec2(860, 190), false, layer);
    Item("Button", Vec2(0, -600), Vec2(500, 160), true);
    for (const Screen& screen : {Make(844, 390), Make(1024, 768), Make(390, 844)}) {
        const HudCanvas hud = CollectHud(e_.scene, screen).at(0);
        const float low = -hud.size.y / 2;
        EXPECT_NEAR(Find(hud, "Banner").centre.y - low, 1920 / 2.0f - 370, 1e-3) << screen.width;
        EXPECT_NEAR(Find(hud, "Button").centre.y - low, 1920 / 2.0f - 600, 1e-3) << screen.width;
        // The layer's picture (a dim) goes to the screen's edges; nothing it holds does.
        EXPECT_TRUE(Find(hud, "Layer").toScreenEdges) << screen.width;
        EXPECT_FALSE(Find(hud, "Banner").toScreenEdges) << screen.width;
        EXPECT_FALSE(Find(hud, "Button").toScreenEdges) << screen.width;
    }
    // A layer with nothing to draw (a hint's frame) is no picture to spread.
    layer->GetComponent<Image>()->SetEnabled(false);
    EXPECT_FALSE(
        Find(CollectHud(e_.scene, Make(390, 844, {0, 47, 0, 34})).at(0), "Layer").toScreenEdges);
}

// Hits agree with the drawing: a press on a drawn button is that button's, a press beside a
// small one goes to it only within a fingertip's 44 points, and a drawn neighbour always wins.
TEST_F(HudLayoutTest, ButtonsAreHitWhereDrawnAndSmallOnesWithinAFingertip) {
    Button* small = Item("Small", Vec2(450, 745), Vec2(120, 120), true)->GetComponent<Button>();
    Button* big = Item("Big", Vec2(0, -600), Vec2(500, 160), true)->GetComponent<Button>();
    Button* near = Item("Near", Vec2(450, 600), Vec2(120, 120), true)->GetComponent<Button>();
    const Screen phone = Make(1170, 2532, {0, 141, 0, 102}, 3);  // 390 x 844 points
    const auto canvases = CollectHud(e_.scene, phone);
    const HudCanvas& hud = canvases.at(0);
    const float unitsPerPoint = 3 / hud.pixelsPerUnit;
    EXPECT_NEAR(hud.leastTarget, 44 * unitsPerPoint, 1e-3);
    const Vec2 smallAt = Find(hud, "Small").centre;
    const Vec2 nearAt = Find(hud, "Near").centre;
    EXPECT_EQ(hud.ButtonAt(smallAt), small);
    EXPECT_EQ(hud.ButtonAt(Find(hud, "Big").centre + Vec2(240, 0)), big);
    // 120 units are about 43 points here: 21.9 points up from its centre is still its target.
    EXPECT_EQ(hud.ButtonAt(smallAt + Vec2(0, 21.9f * unitsPerPoint)), small);
    EXPECT_EQ(hud.ButtonAt(smallAt + Vec2(0, 22.1f * unitsPerPoint)), nullptr);
    EXPECT_EQ(hud.ButtonAt(nearAt + Vec2(0, 59)), near);  // drawn: Near's own
    big->interactable = false;
    EXPECT_EQ(hud.ButtonAt(Find(hud, "Big").centre), nullptr);
    // The pointer goes through the same layout from pixels.
    HudPointer pointer;
    int clicks = 0;
    EXPECT_TRUE(pointer.Press(canvases, hud.CanvasToScreen(smallAt, Size(phone)), Size(phone),
                              [&](Button& b) { return &b == small && ++clicks; }));
    EXPECT_EQ(clicks, 1);
}

// The park's camera: as today on the design screen and anything wider; on a narrower one it
// backs off so the park is as wide in view, within a limit.
TEST(ParkFramingTest, TheCameraBacksOffOnNarrowScreensOnly) {
    const Vec3 near = Caesar::CameraOffsetFor(Caesar::kParkAspect);
    const float nearPitch = Caesar::CameraPitchFor(Caesar::kParkAspect);
    for (const float wide : {844.0f / 390, 1024.0f / 768, 0.0f, -1.0f}) {
        EXPECT_EQ(Caesar::CameraOffsetFor(wide), near) << wide;
        EXPECT_EQ(Caesar::CameraPitchFor(wide), nearPitch) << wide;
    }
    // The view's width at the avatar goes with distance x aspect: kept from the widest in; the
    // camera looks down more steeply the farther back it is, still from behind and above.
    float lastPitch = nearPitch;
    for (const float narrow : {1.0f, 1080.0f / 1920, 390.0f / 844}) {
        const Vec3 o = Caesar::CameraOffsetFor(narrow);
        EXPECT_NEAR(glm::length(o) / glm::length(near) * narrow, Caesar::kParkAspect, 1e-4)
            << narrow;
        EXPECT_GT(o.y, near.y);
        EXPECT_LT(o.z, 0);
        EXPECT_EQ(o.x, 0);
        EXPECT_GT(Caesar::CameraPitchFor(narrow), lastPitch);
        lastPitch = Caesar::CameraPitchFor(narrow);
    }
    EXPECT_LE(glm::length(Caesar::CameraOffsetFor(0.1f)),
              glm::length(near) * Caesar::kFarthestBackOff + 1e-4f);
    EXPECT_LT(Caesar::CameraPitchFor(0.1f), 90);
}

}  // namespace
}  // namespace cf
