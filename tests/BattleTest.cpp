/*
 * Sets the shipped bot templates against each other on a bare board and checks how they pick
 * targets, hit, shoot, die and hang in the scene tree. A fight test adds bots through Arena, which
 * spawns them and enters them in a grid's list, lets one frame pass so that they are set up, then
 * calls Fight for the bots that are to attack. After that time moves only through Frames, in steps
 * of 1/64 s, and results are read from the health bars, the animator's last trigger and the scene
 * itself. A bot for which Fight is not called serves as a standing target.
 */
#include <gtest/gtest.h>

#include "AssetFolders.h"

#include <string>
#include <vector>

#include "bots/Arrow.h"
#include "bots/Bot.h"
#include "bots/EnemyBot.h"
#include "bots/PlayerBot.h"
#include "core/GameManager.h"
#include "merge/GridPoint.h"
#include "merge/GridSetting.h"
#include "merge/MergeSetting.h"
#include "platform/Animator.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Math3D.h"
#include "platform/SkinnedMeshRenderer.h"

namespace cf {
namespace {

// Exact in binary, so waits land on known frames.
constexpr double kDt = 1.0 / 64;

// The game's bot templates fighting on a board whose two grids hold the lists, without cells.
// One engine at a time: cases that need a fresh arena make one after the other.
struct Arena {
    // The templates must be loaded before the first Add, which looks them up in the engine's
    // library. The closing frame runs before a test adds its first bot, so board and grids have
    // been through a frame by then.
    Arena() {
        e.log.SetEcho(false);
        test::LoadShippedAssets(e);
        test::AddMainCamera(e)->AddComponent<Camera>();
        manager = e.scene.CreateObject("GameManager")->AddComponent<GameManager>();
        GameObject* arena = e.scene.CreateObject("Arena");
        board = arena->AddComponent<MergeSetting>();
        players =
            e.scene.CreateObject("PlayerGrid", &arena->transform())->AddComponent<GridSetting>();
        players->isPlayerGrid = true;
        enemies =
            e.scene.CreateObject("EnemyGrid", &arena->transform())->AddComponent<GridSetting>();
        Frames(1);
    }
    // The file name comes without folder or extension and must exist, because the template is
    // dereferenced right after the check. The bot is entered in the grid's list by hand, since
    // these grids have no cells to do it. It still needs a frame before Fight: its animator and
    // health bar are only set up in its first one.
    Bot* Add(GridSetting& grid, const std::string& file, const Vec3& at) {
        const Template* t = e.templates.Find("templates/bots/" + file + ".json");
        EXPECT_NE(t, nullptr) << file;
        Bot* b = e.scene.Spawn(*t, at, math::Identity())->GetComponent<Bot>();
        // Board enemies, as the enemy grid makes them: no duels of the track.
        if (auto* enemy = dynamic_cast<EnemyBot*>(b))
            enemy->isBotRunner = false;
        grid.CountBotsOnGrid.emplace_back(b);
        return b;
    }
    // Starts one side only. The bot gets the opponents' list and the grid that holds it; for a
    // mutual fight the call is made once for each bot, with the grids swapped.
    void Fight(Bot& b, GridSetting& opponents) {
        b.ActiveMergeFight(opponents.CountBotsOnGrid, Ref<Component>(&opponents));
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            e.Frame(kDt);
    }
    // Reads what the bar shows now. The bot's countHealth is the full value and stays put, so
    // tests compare the two to see damage.
    static float Health(const Bot& b) { return b.healthBar->currentFill; }
    // Frames until the bot's health first drops, at most limit.
    int FramesUntilHurt(const Bot& b, int limit) {
        const float start = Health(b);
        for (int i = 1; i <= limit; ++i) {
            Frames(1);
            if (Health(b) < start)
                return i;
        }
        // No drop within the limit gives -1, so a caller that expects a value above 0 fails
        // instead of mistaking the limit for a hit.
        return -1;
    }

    // The pointers below lead into this engine's scene, so they and the bots from Add are good
    // only as long as the Arena lives.
    Engine e;
    GameManager* manager = nullptr;
    MergeSetting* board = nullptr;
    GridSetting* players = nullptr;
    GridSetting* enemies = nullptr;
};

// Gives every TEST_F a fresh arena. Tests that need a new arena for each case use plain TEST and a
// local Arena instead, so that two engines never exist together.
class BattleTest : public ::testing::Test, public Arena {};

TEST(BattleRangeTest, MeleeHitsWithinReachAndChasesBeyondIt) {
    // From 3.51 the first cycle only chases; the hit follows a frame later.
    int reach = 0, beyond = 0;
    for (const float d : {3.5f, 3.51f}) {
        // Declared inside the loop, so the arena of one distance is gone before the next is built.
        Arena t;
        Bot* attacker = t.Add(*t.players, "fighter_0", Vec3(0));
        Bot* target = t.Add(*t.enemies, "enemy_fighter_0", Vec3(0, 0, d));
        t.Frames(1);
        t.Fight(*attacker, *t.enemies);
        const int frames = t.FramesUntilHurt(*target, 64);
        // Exactly one hit has landed when the count stops; a second one in the same frame would
        // show here.
        EXPECT_EQ(t.Health(*target), target->countHealth - attacker->forceDamage);
        (d == 3.5f ? reach : beyond) = frames;
        EXPECT_FALSE(attacker->isRunAnim) << "the hit resets the run flag";
    }
    // 0.2 s is 12.8 frames of 1/64 s, so the delay is over on the 13th.
    EXPECT_EQ(reach, 13) << "0.2 s start delay at 1/64 s frames";
    EXPECT_EQ(beyond, reach + 1);
}

TEST_F(BattleTest, MeleeKeepsItsFirstTargetUntilItDies) {
    Bot* attacker = Add(*players, "fighter_1", Vec3(0));
    Bot* first = Add(*enemies, "enemy_fighter_0", Vec3(0, 0, 3));
    Frames(1);
    Fight(*attacker, *enemies);
    Fight(*first, *players);
    Frames(20);
    // Twenty frames are more than the 13 a first hit takes, so the attacker is known to be
    // committed to this target before a closer one appears.
    ASSERT_LT(Health(*first), first->countHealth);
    Bot* nearer = Add(*enemies, "enemy_fighter_0", Vec3(0, 0, 1));
    Frames(1);
    Fight(*nearer, *players);
    // The bot is removed some time after its health runs out. The reference turns false then, and
    // must be tested before the raw pointer is read, here and in the assertion below.
    const Ref<Bot> firstAlive(first);
    for (int i = 0; i < 2000 && firstAlive && Health(*first) > 0; ++i)
        Frames(1);
    ASSERT_TRUE(!firstAlive || Health(*first) == 0);
    EXPECT_EQ(Health(*nearer), nearer->countHealth) << "never drawn away from a living target";
    // The death watch removes the first; the next cycle picks the nearer one.
    EXPECT_GT(FramesUntilHurt(*nearer, 200), 0);
}

TEST(BattleRangeTest, ThorStrikesAtOnceAnArrowOnlyOnArrival) {
    struct Case {
        const char* shooter;
        bool hurtWhenFiring;
    };
    for (const Case c : {Case{"thor", true}, Case{"shooter_0", false}}) {
        SCOPED_TRACE(c.shooter);
        Arena t;
        Bot* shooter = t.Add(*t.players, c.shooter, Vec3(0));
        Bot* target = t.Add(*t.enemies, "enemy_fighter_4", Vec3(0, 0, 12));
        t.Frames(1);
        t.Fight(*shooter, *t.enemies);
        Animator* anim = shooter->gameObject().GetComponent<Animator>();
        int fired = 0;
        // Stops on the very frame the shot is triggered, or after one second at most, so the
        // health check below sees the moment of firing and nothing later.
        for (int i = 0; i < 64 && anim->lastTrigger() != "Fight"; ++i, ++fired)
            t.Frames(1);
        ASSERT_EQ(anim->lastTrigger(), "Fight");
        EXPECT_EQ(t.Health(*target) < target->countHealth, c.hurtWhenFiring);
        const auto arrows = t.e.scene.FindAll<Arrow>();
        EXPECT_EQ(arrows.empty(), c.hurtWhenFiring);
        if (c.hurtWhenFiring)
            continue;
        // The arrow hurts when it comes within 1 of the point 1 above the target, then goes.
        Arrow* arrow = arrows.front();
        const Ref<Arrow> alive(arrow);
        // Each step tests the distance before it moves the arrow.
        for (int i = 0; i < 200 && t.Health(*target) == target->countHealth; ++i) {
            // Measured before the frame, because this is the distance the arrow will test in it.
            // The target has no fight of its own, so it does not walk and upset the measure.
            const float d = glm::length(arrow->transform().position() -
                                        (target->transform().position() + Vec3(0, 1, 0)));
            t.Frames(1);
            if (t.Health(*target) == target->countHealth)
                EXPECT_GT(d, 1.0f);
            else
                EXPECT_LE(d, 1.0f);
        }
        EXPECT_EQ(t.Health(*target), target->countHealth - shooter->forceDamage);
        t.Frames(1);
        EXPECT_FALSE(alive) << "a hit arrow is removed";
    }
}

TEST_F(BattleTest, AnArrowWhoseTargetDiesHurtsNobodyAndGoesLater) {
    Bot* shooter = Add(*players, "shooter_0", Vec3(0));
    // Thirty units away, so the arrow is still in flight when its target is taken out.
    Bot* target = Add(*enemies, "enemy_fighter_4", Vec3(0, 0, 30));
    Frames(1);
    Fight(*shooter, *enemies);
    while (e.scene.FindAll<Arrow>().empty())
        Frames(1);
    const Ref<Arrow> arrow(e.scene.FindAll<Arrow>().front());
    // The shooter is stopped so that the arrow already in the air is the one the test follows.
    shooter->StopFightMerge();
    e.scene.Destroy(target);
    Frames(1);
    const Vec3 from = arrow->transform().position();
    // The cast cuts 89.6 down to 89 frames, and 12.8 down to 12 below. With the frame after the
    // removal, the arrow must live for 90 frames (about 1.41 s) and be gone by 102 (about 1.59 s).
    Frames(static_cast<int>(1.4 / kDt));
    ASSERT_TRUE(arrow) << "still flying 1.4 s later";
    EXPECT_NE(arrow->transform().position(), from) << "it keeps flying";
    Frames(static_cast<int>(0.2 / kDt));
    EXPECT_FALSE(arrow);
}

TEST_F(BattleTest, DeathWatchTakesTheBotOffBothListsAndLeavesTheFigure) {
    Bot* victim = Add(*enemies, "enemy_fighter_0", Vec3(0, 0, 3));
    players->CountBotsOnGrid.emplace_back(victim);  // on both lists: both must let go
    Frames(1);
    Fight(*victim, *players);
    // Taken while the bot still exists: the Bot component goes, but its object stays, and the
    // checks below reach the figure through this reference.
    GameObject& body = victim->gameObject();
    const Ref<Bot> watch(victim);
    victim->TakeDamage(5);
    victim->TakeDamage(5);
    EXPECT_EQ(Health(*victim), 0);
    Frames(2);
    EXPECT_FALSE(watch);
    EXPECT_TRUE(enemies->CountBotsOnGrid.empty());
    EXPECT_TRUE(players->CountBotsOnGrid.empty());
    EXPECT_EQ(body.GetComponent<Animator>()->lastTrigger(), "Death");
    EXPECT_EQ(body.transform()
                  .Find("Shaker/Hips")
                  ->gameObject()
                  .GetComponent<SkinnedMeshRenderer>()
                  ->material()
                  .name,
              "BotDead");
    EXPECT_TRUE(body.activeSelf()) << "the figure stays in the arena";
}

TEST_F(BattleTest, LinePositionsAdvanceAlongXOnlyAndEndOnTheEndPoint) {
    GameObject* start = e.scene.CreateObject("LineStart");
    GameObject* end = e.scene.CreateObject("LineEnd");
    board->startEndPointLinePositionsBots = {Ref<GameObject>(start), Ref<GameObject>(end)};
    start->transform().SetPosition(Vec3(0, 0, 5));
    struct Case {
        Vec3 end;
        int count;
        std::vector<Vec3> want;
    };
    // A count of n gives n + 1 points, spaced by the whole distance divided by n. The first case
    // steps 6 / 3 = 2 along X. In the second the end lies along Z, yet the inner points still step
    // by 2 along X and only the last one jumps to the end. A count of 0 gives the start alone.
    const Case cases[] = {
        {Vec3(6, 0, 5), 3, {Vec3(0, 0, 5), Vec3(2, 0, 5), Vec3(4, 0, 5), Vec3(6, 0, 5)}},
        {Vec3(0, 0, 11), 3, {Vec3(0, 0, 5), Vec3(2, 0, 5), Vec3(4, 0, 5), Vec3(0, 0, 11)}},
        {Vec3(6, 0, 5), 0, {Vec3(0, 0, 5)}},
    };
    for (const Case& c : cases) {
        end->transform().SetPosition(c.end);
        const auto got = board->GetLinePositions(c.count);
        // Must stop the test on a mismatch, as the loop below indexes both lists by the same
        // count.
        ASSERT_EQ(got.size(), c.want.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_LT(glm::length(got[i] - c.want[i]), 1e-5f) << c.count << " point " << i;
    }
}

TEST_F(BattleTest, BestBotIsTheFirstOfTheHighestLevel) {
    Add(*players, "fighter_2", Vec3(0));
    // Stands between two other entries, so picking simply the first or the last of the list would
    // fail.
    Bot* second = Add(*players, "fighter_4", Vec3(2, 0, 0));
    Add(*players, "shooter_4", Vec3(4, 0, 0));
    EXPECT_EQ(static_cast<Bot*>(board->FindingBestPlayerBot()), second);
}

}  // namespace
}  // namespace cf

namespace cf {
namespace {

// Entering the battle lifts a bot out of cell and grid to the grid's parent, and its arrows
// are children of that parent's parent. A bot standing anywhere else stays where it is:
// lifted to the scene root it would outlive its level.
TEST(BattleParentsTest, FightersAndTheirArrowsStayInsideTheirLevel) {
    Arena t;
    GameObject* level = t.e.scene.CreateObject("Level");
    GameObject* arena = t.e.scene.CreateObject("MergeArena", &level->transform());
    GameObject* grid = t.e.scene.CreateObject("Grid", &arena->transform());
    GameObject* cell = t.e.scene.CreateObject("Cell", &grid->transform());
    Bot* shooter = t.Add(*t.players, "shooter_0", Vec3(0));
    // The cell hangs in a level of its own, apart from the grid whose list holds the bot. The lift
    // therefore has to follow the bot's actual parents, not the list.
    shooter->transform().SetParent(&cell->transform(), true);
    Bot* loose = t.Add(*t.players, "fighter_0", Vec3(2, 0, 0));
    loose->transform().SetParent(&level->transform(), true);
    t.Add(*t.enemies, "enemy_fighter_4", Vec3(0, 0, 12));
    t.Frames(1);
    t.Fight(*shooter, *t.enemies);
    t.Fight(*loose, *t.enemies);
    // Checked with no frame in between: the lift happens within the call that starts the fight.
    EXPECT_EQ(shooter->transform().parent(), &arena->transform());
    EXPECT_EQ(loose->transform().parent(), &level->transform());
    for (int i = 0; i < 200 && t.e.scene.FindAll<Arrow>().empty(); ++i)
        t.Frames(1);
    const auto arrows = t.e.scene.FindAll<Arrow>();
    ASSERT_FALSE(arrows.empty());
    EXPECT_EQ(arrows.front()->transform().parent(), &level->transform());
}

}  // namespace
}  // namespace cf
