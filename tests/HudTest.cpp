#include <gtest/gtest.h>

#include "GameHarness.h"
#include "TestSupport.h"
#include "core/GameUI.h"
#include "core/SettingsMenu.h"
#include "persistence/GameData.h"
#include "platform/Button.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/HudLayout.h"
#include "platform/Screen.h"

namespace cf {
namespace {

// A scene with the profile, a camera and a HUD wired in code.
class HudTest : public ::testing::Test {
  protected:
    HudTest() {
        engine.log.SetEcho(false);
        engine.storage.SetDataFolder(dir.str());
        data = engine.scene.CreateObject("GameData")->AddComponent<GameData>();
        auto* cam = engine.scene.CreateObject("Main Camera");
        cam->tag = "MainCamera";
        camera = cam->AddComponent<Camera>();
        auto* canvas = engine.scene.CreateObject("Canvas");
        canvas->AddComponent<RectTransform>()->sizeDelta = Vec2(1080, 1920);
        auto* canvasComp = canvas->AddComponent<Canvas>();
        ui = canvas->AddComponent<GameUI>();
        ui->canvasUI = canvasComp;
        ui->cointText =
            engine.scene.CreateObject("Coins", &canvas->transform())->AddComponent<Text>();
        ui->lvlNum = engine.scene.CreateObject("Level", &canvas->transform())->AddComponent<Text>();
        for (const char* n : {"RunnerHint", "MergeHint"}) {
            auto* h = engine.scene.CreateObject(n, &canvas->transform());
            h->SetActive(false);
            ui->Tutorials.emplace_back(h);
        }
        ui->handsMerge =
            engine.scene.CreateObject("Hand", &canvas->transform())->AddComponent<RectTransform>();
        for (int i = 0; i < 2; ++i) {
            auto* cell = engine.scene.CreateObject("Cell" + std::to_string(i));
            cell->transform().SetLocalPosition(Vec3(i == 0 ? -2.0f : 2.0f, 0, 10));
            cells.emplace_back(cell);
        }
        engine.Frame(1.0 / 60);  // first activation takes the canvas rectangle
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            engine.Frame(1.0 / 60);
    }

    test::TempDir dir;
    Engine engine;
    GameData* data = nullptr;
    Camera* camera = nullptr;
    GameUI* ui = nullptr;
    std::vector<Ref<GameObject>> cells;
};

TEST_F(HudTest, MoneyOperationsFollowTheWalletRules) {
    struct Step {
        const char* op;
        int amount;
        int money;
        const char* label;
        bool result;
    };
    const Step steps[] = {
        {"add", 3, 3, "3", false},    {"add", 0, 3, "3", false},   {"remove", 5, -2, "-2", false},
        {"remove", 5, 0, "0", true},  {"remove", 1, 0, "0", true}, {"add", 10, 10, "10", false},
        {"remove", 4, 6, "6", false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.op) + " " + std::to_string(s.amount));
        bool result = false;
        if (std::string(s.op) == "add")
            ui->AddCoins(s.amount);
        else
            result = ui->RemoveCoins(s.amount);
        EXPECT_EQ(result, s.result);
        EXPECT_EQ(data->userData.money, s.money);
        EXPECT_EQ(ui->cointText->text(), s.label);
        EXPECT_NE(test::ReadFile(dir / "data/USER_DATA.json")
                      .find("\"money\":" + std::to_string(s.money)),
                  std::string::npos);
    }
}

TEST_F(HudTest, LevelLabel) {
    ui->ChangeLvlNum(12);
    EXPECT_EQ(ui->lvlNum->text(), "Level 12");
}

TEST_F(HudTest, MergeHintOnlyUpToLevelThreeAndForTwoCells) {
    data->userData.level = 4;
    ui->ActiveAnimationMergeTutorial(cells);
    EXPECT_FALSE(ui->Tutorials[1]->activeSelf());
    EXPECT_TRUE(ui->mergeTutorialCoroutine.IsEmpty());

    data->userData.level = 3;
    ui->ActiveAnimationMergeTutorial({cells[0]});
    EXPECT_FALSE(ui->Tutorials[1]->activeSelf());

    ui->ActiveAnimationMergeTutorial(cells);
    EXPECT_TRUE(ui->Tutorials[1]->activeSelf());
    EXPECT_TRUE(ui->mergeTutorialCoroutine.IsRunning());

    // Level 4 leaves a hint started on level 3 alone.
    data->userData.level = 4;
    ui->StopAnimationMergeTutorial();
    EXPECT_TRUE(ui->Tutorials[1]->activeSelf());
    EXPECT_TRUE(ui->mergeTutorialCoroutine.IsRunning());

    data->userData.level = 2;
    ui->StopAnimationMergeTutorial();
    EXPECT_FALSE(ui->Tutorials[1]->activeSelf());
    EXPECT_FALSE(ui->mergeTutorialCoroutine.IsRunning());
}

TEST_F(HudTest, HandRestsThenGlidesBetweenTheCells) {
    const Vec2 p0 = ui->Act(cells[0]->transform().position());
    const Vec2 p1 = ui->Act(cells[1]->transform().position());
    ASSERT_LT(p0.x, p1.x);
    ui->ActiveAnimationMergeTutorial(cells);
    auto hand = [&] { return Vec2(ui->handsMerge->transform().localPosition()); };
    EXPECT_NEAR(hand().x, p0.x, 1e-3);
    Frames(85);  // still within the first 1.5 s: resting on the first cell
    EXPECT_NEAR(hand().x, p0.x, 1e-3);
    Frames(95);  // at 3 s: the glide to the second cell has arrived
    EXPECT_NEAR(hand().x, p1.x, 1e-2);
    Frames(85);  // the glide back has arrived; the next switch is still a few frames away
    EXPECT_NEAR(hand().x, p0.x, 1e-2);
}

TEST_F(HudTest, HintEndsQuietlyWhenACellIsDestroyed) {
    ui->ActiveAnimationMergeTutorial(cells);
    engine.scene.Destroy(cells[1].get());
    Frames(3);
    EXPECT_FALSE(ui->mergeTutorialCoroutine.IsRunning());
}

// The hint's hand is drawn on the canvas, which covers the safe area only: a point on the
// screen maps into the canvas by the safe area's corners, not the screen's, at the canvas's
// one scale (its width kept on a portrait screen).
TEST_F(HudTest, ActConvertsScreenPixelsToCanvasUnitsAroundTheCentre) {
    struct Case {
        const char* name;
        Screen::Insets insets;
    };
    for (const Case& c : {Case{"whole screen", {}}, Case{"notch and home bar", {0, 47, 0, 34}},
                          Case{"side insets", {30, 0, 10, 0}}}) {
        SCOPED_TRACE(c.name);
        engine.screen.width = 540;  // half the canvas width: every pixel is two canvas units
        engine.screen.height = 960;
        engine.screen.insets = c.insets;
        const Rect safe = engine.screen.safeArea();
        for (const Vec3 world : {Vec3(0, 0, 10), Vec3(1, 1, 10), Vec3(-2, 0.5f, 10)}) {
            const Vec3 s = camera->WorldToScreenPoint(camera->transform().position() + world);
            const Vec2 got = ui->Act(camera->transform().position() + world);
            // The same units a pixel on both axes, from the safe area's centre.
            const float k = 1080 / safe.width;
            EXPECT_NEAR(got.x, (s.x - safe.x - safe.width * 0.5f) * k, 1e-2);
            EXPECT_NEAR(got.y, (s.y - safe.y - safe.height * 0.5f) * k, 1e-2);
        }
    }
}

// ---- the HUD on screens of every shape -----------------------------------------------------

TEST(ScreenTest, SafeAreaIsTheScreenLessItsInsets) {
    struct Case {
        int width, height;
        Screen::Insets insets;
        Rect safe;
    };
    const Case cases[] = {
        {1080, 1920, {}, {0, 0, 1080, 1920}},
        {390, 844, {0, 47, 0, 34}, {0, 34, 390, 763}},
        {844, 390, {47, 0, 47, 21}, {47, 21, 750, 369}},
        // Insets that leave nothing along an axis are ignored along it, not turned inside out.
        {390, 844, {200, 10, 190, 0}, {0, 0, 390, 834}},
        {390, 844, {0, 500, 0, 400}, {0, 0, 390, 844}},
        {390, 844, {-5, -5, 0, 0}, {0, 0, 390, 844}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        Screen screen;
        screen.width = c.width;
        screen.height = c.height;
        screen.insets = c.insets;
        const Rect r = screen.safeArea();
        EXPECT_EQ(r.x, c.safe.x);
        EXPECT_EQ(r.y, c.safe.y);
        EXPECT_EQ(r.width, c.safe.width);
        EXPECT_EQ(r.height, c.safe.height);
    }
}

TEST(ScreenTest, InsetsParseFromLeftTopRightBottom) {
    Screen::Insets in;
    ASSERT_TRUE(Screen::ParseInsets("1,47,3,34", in));
    EXPECT_EQ(in.left, 1);
    EXPECT_EQ(in.top, 47);
    EXPECT_EQ(in.right, 3);
    EXPECT_EQ(in.bottom, 34);
    for (const char* bad :
         {"", "1,2,3", "1,2,3,4,5", "1,2,3,x", "-1,0,0,0", "0,0,0,5000", "1;2;3;4", "1,2,3,4 "}) {
        SCOPED_TRACE(bad);
        Screen::Insets kept{9, 9, 9, 9};
        EXPECT_FALSE(Screen::ParseInsets(bad, kept));
        EXPECT_EQ(kept.top, 9);
    }
}

// The game's own HUD, laid out on screens of phones, tablets and windows, some with notches.
class HudSafeAreaTest : public test::GameHarness {
  protected:
    static Screen Make(int w, int h, Screen::Insets insets = {}) {
        Screen s;
        s.width = w;
        s.height = h;
        s.insets = insets;
        return s;
    }
    static Vec2 Size(const Screen& s) {
        return Vec2(static_cast<float>(s.width), static_cast<float>(s.height));
    }
    // Where an item lands on the screen, in pixels.
    static Rect PixelRect(const HudCanvas& c, const HudItem& item, const Screen& s) {
        const Vec2 centre = c.CanvasToScreen(item.centre, Size(s));
        const Vec2 size = item.size / c.size * c.areaSize * Size(s);
        return Rect{centre.x - size.x * 0.5f, centre.y - size.y * 0.5f, size.x, size.y};
    }
    static const HudItem* Find(const std::vector<HudCanvas>& canvases, const std::string& path,
                               const HudCanvas** in = nullptr) {
        for (const HudCanvas& c : canvases)
            for (const HudItem& item : c.items)
                if (item.object && item.object->transform().parent() &&
                    item.object->transform().parent()->gameObject().name + "/" +
                            item.object->name ==
                        path) {
                    if (in)
                        *in = &c;
                    return &item;
                }
        return nullptr;
    }
};

TEST_F(HudSafeAreaTest, EveryPictureLabelAndButtonStaysInsideTheSafeArea) {
    const Screen screens[] = {
        Make(1080, 1920),
        Make(540, 960),
        Make(390, 844, {0, 47, 0, 34}),      // a phone with a notch and a home bar
        Make(1170, 2532, {0, 141, 0, 102}),  // the same at its pixel ratio
        Make(750, 1334, {0, 40, 0, 0}),      // a status bar only
        Make(844, 390, {47, 0, 47, 21}),     // the notched phone on its side
        Make(1536, 2048, {24, 24, 24, 24}),  // a tablet with rounded corners
        Make(200, 300, {0, 290, 0, 20}),     // insets that leave no room are ignored
    };
    // Each phase of a level with a HUD: start, settings open, runner, merge with its fight
    // button, battle, and a lost level with its retry button.
    const char* phases[] = {
        "frames 2\n",
        "call SettingsMenu TogglePanel\nframes 2\n",
        "call SettingsMenu TogglePanel\nbutton 0\nframes 60\n",
        "call BotsController EndRunner\nframes 150\n",
        "button 3\nframes 30\n",
        "call GameCore GameOver true\nframes 90\n",
    };
    auto game = Boot();
    for (const char* phase : phases) {
        Run(*game, phase);
        for (const Screen& screen : screens) {
            SCOPED_TRACE(std::string(phase) + " on " + std::to_string(screen.width) + "x" +
                         std::to_string(screen.height));
            const Rect safe = screen.safeArea();
            int drawn = 0;
            for (const HudCanvas& c : CollectHud(game->engine().scene, screen))
                for (const HudItem& item : c.items) {
                    if (!item.image && !item.text && !item.button)
                        continue;  // a bare rectangle (a hint's frame) draws nothing
                    ++drawn;
                    const Rect r = PixelRect(c, item, screen);
                    SCOPED_TRACE(item.object->name);
                    EXPECT_GE(r.x, safe.x - 0.01f);
                    EXPECT_GE(r.y, safe.y - 0.01f);
                    EXPECT_LE(r.x + r.width, safe.x + safe.width + 0.01f);
                    EXPECT_LE(r.y + r.height, safe.y + safe.height + 0.01f);
                }
            EXPECT_GE(drawn, 4);  // the level bar, the coins and their labels at least
        }
    }
}

TEST_F(HudSafeAreaTest, APressOnAButtonShowsItHeldUntilThePointerGoesUp) {
    auto game = Boot();
    Run(*game, "frames 2\n");
    const Screen screen = Make(390, 844, {0, 47, 0, 34});
    auto canvases = CollectHud(game->engine().scene, screen);
    const HudCanvas* canvas = nullptr;
    const HudItem* settings = Find(canvases, "Settings/Button", &canvas);
    ASSERT_TRUE(settings && settings->button);
    Button* button = settings->button;
    const Vec2 at = canvas->CanvasToScreen(settings->centre, Size(screen));
    const auto menus = game->engine().scene.FindAll<SettingsMenu>();
    ASSERT_EQ(menus.size(), 1u);
    GameObject* panel = menus[0]->panel.get();
    ASSERT_TRUE(panel);
    ASSERT_FALSE(panel->activeSelf());

    HudPointer pointer;
    // Beside the HUD's buttons: the game's pointer takes it and nothing is held.
    EXPECT_FALSE(pointer.Press(canvases, Vec2(195, 422), Size(screen)));
    EXPECT_FALSE(button->pressed());
    pointer.Release();

    // On the button: clicked at once, as ever, and held while the pointer stays down.
    EXPECT_TRUE(pointer.Press(canvases, at, Size(screen)));
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_TRUE(button->pressed());
    Run(*game, "frames 10\n");
    EXPECT_TRUE(button->pressed());
    pointer.Release();
    EXPECT_FALSE(button->pressed());
    EXPECT_TRUE(panel->activeSelf());  // the release is no second click

    // A button its own click hides (Start): held, harmlessly, until the release; then the
    // pointer forgets it, so a later release touches nothing.
    canvases = CollectHud(game->engine().scene, screen);
    const HudItem* start = Find(canvases, "Buttons/Start", &canvas);
    ASSERT_TRUE(start && start->button);
    Button* startButton = start->button;
    EXPECT_TRUE(
        pointer.Press(canvases, canvas->CanvasToScreen(start->centre, Size(screen)), Size(screen)));
    EXPECT_TRUE(startButton->pressed());
    pointer.Release();
    EXPECT_FALSE(startButton->pressed());
    pointer.Release();
}

TEST_F(HudSafeAreaTest, ScreenAndCanvasPointsMapBothWays) {
    auto game = Boot();
    Run(*game, "frames 2\n");
    for (const Screen& screen : {Make(1080, 1920), Make(390, 844, {0, 47, 0, 34})}) {
        SCOPED_TRACE(screen.height);
        const auto canvases = CollectHud(game->engine().scene, screen);
        ASSERT_FALSE(canvases.empty());
        const HudCanvas& c = canvases.front();
        const Rect safe = screen.safeArea();
        // The canvas's corners are the safe area's.
        const Vec2 lo = c.CanvasToScreen(c.centre - c.size * 0.5f, Size(screen));
        const Vec2 hi = c.CanvasToScreen(c.centre + c.size * 0.5f, Size(screen));
        EXPECT_NEAR(lo.x, safe.x, 1e-3);
        EXPECT_NEAR(lo.y, safe.y, 1e-3);
        EXPECT_NEAR(hi.x, safe.x + safe.width, 1e-2);
        EXPECT_NEAR(hi.y, safe.y + safe.height, 1e-2);
        for (const Vec2 p : {Vec2(0), Vec2(-400, 870), Vec2(435, 770)}) {
            const Vec2 back = c.ScreenToCanvas(c.CanvasToScreen(p, Size(screen)), Size(screen));
            EXPECT_NEAR(back.x, p.x, 1e-2);
            EXPECT_NEAR(back.y, p.y, 1e-2);
        }
    }
}

}  // namespace
}  // namespace cf
