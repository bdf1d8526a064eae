#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/GameUI.h"
#include "persistence/GameData.h"
#include "platform/Camera.h"
#include "platform/Engine.h"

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
            cell->transform().localPosition = Vec3(i == 0 ? -2.0f : 2.0f, 0, 10);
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
    auto hand = [&] { return Vec2(ui->handsMerge->transform().localPosition); };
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

TEST_F(HudTest, ActConvertsScreenPixelsToCanvasUnitsAroundTheCentre) {
    engine.screen.width = 540;  // half the canvas width: every pixel is two canvas units
    engine.screen.height = 960;
    const Vec2 centre = ui->Act(camera->transform().position() + Vec3(0, 0, 10));
    EXPECT_NEAR(centre.x, 0, 1e-3);
    EXPECT_NEAR(centre.y, 0, 1e-3);
    const Vec3 s = camera->WorldToScreenPoint(Vec3(1, 1, 10));
    const Vec2 c = ui->Act(Vec3(1, 1, 10));
    EXPECT_NEAR(c.x, s.x * 2 - 540, 1e-2);
    EXPECT_NEAR(c.y, s.y * 2 - 960, 1e-2);
}

}  // namespace
}  // namespace cf
