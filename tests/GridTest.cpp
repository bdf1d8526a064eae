/*
 * Builds merge grids in a live engine loaded with the shipped assets and checks the cells laid
 * out, the bots placed on them and what happens as time passes. Each test gets its own engine,
 * with a camera, a manager and a board made before any grid. MakeGrid configures a grid and runs
 * one frame, after which its cells can be read. Time moves only through Frames, so a test can look
 * at a state before a delay or walk ends, step past it and look again.
 */
#include <gtest/gtest.h>

#include "AssetFolders.h"

#include <set>
#include <string>
#include <vector>

#include "bots/EnemyBot.h"
#include "bots/HealthBar.h"
#include "bots/PlayerBot.h"
#include "core/GameManager.h"
#include "merge/GridPoint.h"
#include "merge/GridSetting.h"
#include "merge/MergeSetting.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Math3D.h"

namespace cf {
namespace {

// A power of two is exact in binary, so adding up frame times brings no rounding: 64 frames are
// exactly one second.
constexpr double kDt = 1.0 / 64;

// A board with one grid of the shipped cell template, placed and shaped by each test.
class GridTest : public ::testing::Test {
  protected:
    // The assets come first because MakeGrid and the tests look templates up by path, and the
    // board stands ready for grids to register with.
    GridTest() {
        e.log.SetEcho(false);
        test::LoadShippedAssets(e);
        test::AddMainCamera(e)->AddComponent<Camera>();
        manager = e.scene.CreateObject("GameManager")->AddComponent<GameManager>();
        board = e.scene.CreateObject("Board")->AddComponent<MergeSetting>();
    }
    // Returns a grid that has already lived one frame. The enemies are names of bot templates
    // without folder or extension, and a name may be repeated to ask for several of a kind.
    GridSetting* MakeGrid(bool player, int x, int z, const Vec3& at,
                          const std::vector<std::string>& enemies = {}) {
        GameObject* o = e.scene.CreateObject(player ? "PlayerGrid" : "EnemyGrid");
        o->transform().SetPosition(at);
        o->transform().SetRotation(math::Euler(0, 30, 0));  // plays no part in the layout
        auto* g = o->AddComponent<GridSetting>();
        g->isPlayerGrid = player;
        g->gridPointPrefab =
            TemplateRef<GridPoint>(e.templates.Find("templates/merge/grid_cell.json"));
        g->gridX = x;
        g->gridZ = z;
        g->gridSpace = 2;
        // Counted in cells, not world units: a cell lies at the grid's position plus (origin +
        // index) * space. With the grid at x = 10, column 0 is at 10 + (-1 + 0) * 2 = 8 and column
        // 2 at 12.
        g->gridOrigin = Vec3(-1, 0, -0.5f);
        for (const auto& f : enemies)
            g->EnemyBotsPrefabsSpawn.emplace_back(
                e.templates.Find("templates/bots/" + f + ".json"));
        // The fields above must be set before this frame, in which the grid lays out its cells
        // from them.
        Frames(1);
        return g;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            e.Frame(kDt);
    }
    // Counts whole-line matches over all the history since the engine was made, so lines from an
    // earlier grid in the same test count too.
    int Logged(const std::string& line) {
        int n = 0;
        for (const auto& l : e.log.history())
            n += l == line;
        return n;
    }

    Engine e;
    GameManager* manager = nullptr;
    MergeSetting* board = nullptr;
};

TEST_F(GridTest, CellsRunAlongWorldAxesInColumnOrderAndRegisterTheGrid) {
    GridSetting* g = MakeGrid(true, 3, 2, Vec3(10, 0, 0));
    EXPECT_EQ(board->PlayerGridSetting.get(), g);
    // z runs fastest, so cell i is column i / 2, row i % 2: cell 3 is column 1, row 1, at (10, 0,
    // 1). The 30 degree turn of the grid must not show here.
    const Vec3 want[] = {Vec3(8, 0, -1), Vec3(8, 0, 1),   Vec3(10, 0, -1),
                         Vec3(10, 0, 1), Vec3(12, 0, -1), Vec3(12, 0, 1)};
    // Stops the test on a wrong count, as the loop below indexes six cells.
    ASSERT_EQ(g->CountGridPoint.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        const GameObject& cell = g->CountGridPoint[i]->gameObject();
        EXPECT_LT(glm::length(cell.transform().position() - want[i]), 1e-5f) << i;
        EXPECT_EQ(cell.transform().parent(), &g->transform());
        EXPECT_EQ(cell.tag, "GridPlayer");
        EXPECT_EQ(cell.layer, 6);
    }
}

TEST_F(GridTest, EnemyGridFillsAllButOneCellAtMost) {
    // Four enemies for four cells is one too many: nobody is placed and the log says so once,
    // though the grid still registers.
    GridSetting* full =
        MakeGrid(false, 2, 2, Vec3(0),
                 {"enemy_fighter_0", "enemy_fighter_0", "enemy_shooter_0", "enemy_fighter_1"});
    EXPECT_EQ(board->EnemyGridSetting.get(), full);
    EXPECT_TRUE(full->CountBotsOnGrid.empty());
    EXPECT_EQ(Logged("Number of bots filled"), 1);

    // Three is the most that 2 x 2 cells take.
    GridSetting* g = MakeGrid(false, 2, 2, Vec3(0, 0, 20),
                              {"enemy_fighter_0", "enemy_shooter_0", "enemy_fighter_1"});
    ASSERT_EQ(g->CountBotsOnGrid.size(), 3u);
    // Collects the parent cell of each enemy. Two enemies sharing a cell would leave fewer than
    // three entries.
    std::set<const Transform*> cells;
    for (const auto& b : g->CountBotsOnGrid) {
        const auto* enemy = dynamic_cast<const EnemyBot*>(b.get());
        ASSERT_NE(enemy, nullptr);
        EXPECT_FALSE(enemy->isBotRunner);
        EXPECT_EQ(b->transform().localPosition(), Vec3(0));
        EXPECT_EQ(b->transform().parent()->parent(), &g->transform());
        cells.insert(b->transform().parent());
        EXPECT_FALSE(b->healthBar->gameObject().activeSelf()) << "bars come on 0.1 s later";
    }
    EXPECT_EQ(cells.size(), 3u) << "one enemy per cell";
    for (const auto& c : g->CountGridPoint)
        EXPECT_FALSE(c->botThisPoint) << "enemy cells record nobody";
    // Seven frames are 7 / 64 = 0.109 s, just past the 0.1 s delay; six would be only 0.094 s.
    Frames(7);
    for (const auto& b : g->CountBotsOnGrid) {
        EXPECT_TRUE(b->healthBar->gameObject().activeSelf());
        EXPECT_TRUE(b->healthBar->Num->gameObject().activeSelf());
        EXPECT_FALSE(b->healthBar->Fill->gameObject().activeSelf());
    }
}

TEST_F(GridTest, SurvivorsBeyondTheCellsAreLeftToTheCaller) {
    GridSetting* g = MakeGrid(true, 3, 2, Vec3(0));
    std::vector<Ref<Bot>> crowd;
    const Template* t = e.templates.Find("templates/bots/fighter_0.json");
    // Eight fighters for six cells, lined up at z = -10 while the cells lie between z = -1 and 1,
    // so each has a walk of at least nine units ahead.
    for (int i = 0; i < 8; ++i)
        crowd.emplace_back(e.scene.Spawn(*t, Vec3(static_cast<float>(i), 0, -10), math::Identity())
                               ->GetComponent<Bot>());
    Frames(1);
    g->SetBotsToGrid(crowd);
    ASSERT_EQ(g->CountBotsOnGrid.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(g->CountBotsOnGrid[i], crowd[i]) << "crowd order";
    // The seventh bot is still a root of the scene: the grid neither adopts nor removes it.
    EXPECT_EQ(crowd[6]->transform().parent(), nullptr);
    EXPECT_TRUE(manager->isMergePart);
    // Recorded at once, standing on the cell only when the walk ends.
    for (size_t i = 0; i < 6; ++i) {
        GridPoint& cell = *g->CountGridPoint[i];
        EXPECT_EQ(cell.botThisPoint, crowd[i]);
        EXPECT_GT(glm::length(crowd[i]->transform().position() - cell.transform().position()),
                  1.0f);
    }
    // 1.3 * 64 = 83.2, cut to 83 frames or about 1.297 s, by which time the walk must be over.
    Frames(static_cast<int>(1.3 / kDt));
    for (size_t i = 0; i < 6; ++i)
        EXPECT_LT(glm::length(crowd[i]->transform().position() -
                              g->CountGridPoint[i]->transform().position()),
                  1e-4f);
}

TEST_F(GridTest, ZeroSurvivorsStillOpenTheMergePartAfterTheDelay) {
    GridSetting* g = MakeGrid(true, 3, 2, Vec3(0));
    g->SetBotsToGrid({});
    EXPECT_TRUE(manager->isMergePart);
    EXPECT_TRUE(g->IsInvoking("DelayActive"));
    // 1.6 * 64 = 102.4 is cut to 102 frames, only 1.594 s, so one more is added to get past 1.6 s.
    Frames(static_cast<int>(1.6 / kDt) + 1);
    EXPECT_FALSE(g->IsInvoking("DelayActive"));
}

TEST_F(GridTest, CellOperationsTakeAndPlaceBotsExactly) {
    GridSetting* g = MakeGrid(true, 1, 2, Vec3(0));
    GridPoint& a = *g->CountGridPoint[0];
    EXPECT_EQ(a.GetBot(), nullptr) << "a free cell gives nobody";
    Bot* bot = e.scene
                   .Spawn(*e.templates.Find("templates/bots/fighter_0.json"), Vec3(5, 0, 5),
                          math::Euler(0, 90, 0))
                   ->GetComponent<Bot>();
    // Unlike SetBotsToGrid, this puts the bot on the cell at once, with no frame needed.
    a.SetBot(bot);
    EXPECT_EQ(bot->transform().position(), a.transform().position());
    EXPECT_EQ(bot->transform().parent(), &a.transform());
    // A quaternion and its negative are the same rotation, so the absolute dot product is
    // compared: it is 1 when the two agree.
    EXPECT_GT(std::fabs(glm::dot(bot->transform().rotation(), math::Euler(0, 90, 0))), 1 - 1e-5f)
        << "world rotation kept";
    // Taking the bot also empties the cell and hands the bot to the grid as its parent, which the
    // next two checks rely on.
    EXPECT_EQ(a.GetBot(), bot);
    EXPECT_FALSE(a.botThisPoint);
    EXPECT_EQ(bot->transform().parent(), &g->transform());

    // The one argument serves both as the sorting order and as the index into colorSprite.
    a.SelectColorGridPoint(1);
    EXPECT_EQ(a.spriteRenderer->sortingOrder, 1);
    EXPECT_EQ(a.spriteRenderer->color.g, a.colorSprite[1].g);
}

}  // namespace
}  // namespace cf
