/*
 * Drives a crowd controller inside a small engine scene and checks slot layout, steering limits,
 * losing and the end of the track. The fixture wires the scene once per test; a test then adds
 * bots, calls the controller and steps frames of fixed length, so timed effects land on a
 * predictable frame. Joining re-parents a bot at once, moves it to its slot over several frames
 * and only afterwards refreshes the steering limits. Starting the crowd sets the track follower
 * going and starts a watch that reports a loss when the list is empty, which tests see as a rise
 * in the profile's attempt counter.
 */
#include <gtest/gtest.h>

#include "AssetFolders.h"

#include <cmath>
#include <vector>

#include "TestSupport.h"
#include "bots/Bot.h"
#include "content/ComponentCatalog.h"
#include "content/ContentLoader.h"
#include "core/GameCore.h"
#include "core/GameManager.h"
#include "core/GameUI.h"
#include "persistence/GameData.h"
#include "platform/Engine.h"
#include "platform/Math3D.h"
#include "platform/SplineFollower.h"
#include "presentation/GameCamera.h"
#include "runner/BotsController.h"

namespace cf {
namespace {

// Exact in binary, so a 0.23 s slot move takes a known whole number of frames (15).
constexpr double kDt = 1.0 / 64;
// Fourteen frames last 0.219 s, short of 0.23 s, and fifteen last 0.234 s. Tests that need a
// finished layout wait one frame more.
constexpr int kSlotFrames = 15;

// Compares each axis on its own with a tolerance of 0.0001. A mismatch does not end the test, so
// what must tell which of several checks failed.
void ExpectNear(const Vec3& got, const Vec3& want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

// A level with a crowd controller, its track follower, container, formation centre and camera
// anchor, beside the profile, registry, lifecycle, HUD hint and camera it talks to.
class BotsControllerTest : public ::testing::Test {
  protected:
    // Order matters here: the profile, registry, lifecycle and HUD objects exist before the crowd
    // object is activated, because the controller registers itself with the manager without any
    // test asking for it.
    BotsControllerTest() {
        e.log.SetEcho(false);
        e.storage.SetDataFolder(dir.str());
        data = e.scene.CreateObject("GameData")->AddComponent<GameData>();
        manager = e.scene.CreateObject("GameManager")->AddComponent<GameManager>();
        core = e.scene.CreateObject("GameCore")->AddComponent<GameCore>();
        GameObject* canvas = e.scene.CreateObject("Canvas");
        GameUI* ui = canvas->AddComponent<GameUI>();
        hint = e.scene.CreateObject("RunnerHint", &canvas->transform());
        hint->SetActive(false);
        ui->Tutorials.emplace_back(hint);
        camObj = e.scene.CreateObject("Camera");
        camObj->AddComponent<GameCamera>();

        level = e.scene.CreateObject("Level");
        GameObject* track = e.scene.CreateObject("Track", &level->transform());
        // The track stands away from the origin so that container and world coordinates differ.
        // The centre's local (0.5, 0.25, 1) is (0.5, 0.25, 31) in the world, and mixing the two
        // spaces shows up as a 30 unit error.
        track->transform().SetLocalPosition(Vec3(0, 0, 30));
        follower = track->AddComponent<SplineFollower>();
        // The follower starts at rest, so the track stays put until a test calls ActiveMove and
        // world positions can be compared across frames.
        follower->follow = false;
        follower->followSpeed = 0;
        container = e.scene.CreateObject("Container", &track->transform());
        center = e.scene.CreateObject("Center", &container->transform());
        center->transform().SetLocalPosition(Vec3(0.5f, 0.25f, 1));
        anchor = e.scene.CreateObject("CamAnchor", &track->transform());
        anchor->transform().SetLocalPosition(Vec3(0, 10, -8));
        anchor->transform().SetLocalRotation(math::Euler(40, 0, 0));

        // Inactive while its fields are set, so its creation call sees them.
        GameObject* holder = e.scene.CreateObject("Crowd", &level->transform());
        holder->SetActive(false);
        crowd = holder->AddComponent<BotsController>();
        crowd->_splineFollower = follower;
        crowd->moveSpeed = 6;
        crowd->sensitivity = 0.01f;
        crowd->clampForOneLeftX = -4;
        crowd->clampForOneRightX = 4;
        crowd->botsCountObj = container;
        crowd->cameraPositionFollow = anchor;
        crowd->centerCircle = center;
        crowd->degreeCircle = 137.5f;
        crowd->distanceToBot = 0.8f;
        holder->SetActive(true);
        Frames(1);
        // Past the drag hint levels unless a case asks for them.
        data->userData.level = 3;
    }
    // Steps n frames of 1/64 s each, so Frames(40) advances 0.625 s of unscaled time.
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            e.Frame(kDt);
    }
    // The position is in world space and the bot starts under the level, outside the container, so
    // that joining has to re-parent it. The counter keeps object names distinct within a test.
    Bot* MakeBot(const Vec3& at = Vec3(0)) {
        GameObject* o = e.scene.CreateObject("Bot" + std::to_string(++bots), &level->transform());
        o->transform().SetPosition(at);
        return o->AddComponent<Bot>();
    }
    // Slot i of the spiral, in the container's space.
    Vec3 Slot(int i) const {
        // The angle grows in step with i and the radius with its square root, so slot 0 is the
        // centre itself. With 137.5 degrees and 0.8, slot 1 is at x = 0.5 - 0.590 = -0.090 and z =
        // 1 + 0.540 = 1.540; y stays that of the centre.
        const float a = crowd->degreeCircle * static_cast<float>(i) * math::kDeg2Rad;
        const float r = crowd->distanceToBot * std::sqrt(static_cast<float>(i));
        const Vec3 c = center->transform().localPosition();
        return Vec3(c.x + r * std::cos(a), c.y, c.z + r * std::sin(a));
    }
    // Serves as the loss count. Tests compare it with a value taken earlier, because it is not
    // reset between the cases of one test.
    int Attempts() const { return data->userData.attempt; }

    // Declared before the engine, so it is destroyed after it and the data folder outlasts
    // everything that may use it. The raw pointers below point to objects created through the
    // engine's scene and own nothing.
    test::TempDir dir;
    Engine e;
    GameData* data = nullptr;
    GameManager* manager = nullptr;
    GameCore* core = nullptr;
    GameObject* hint = nullptr;
    GameObject* camObj = nullptr;
    GameObject* level = nullptr;
    SplineFollower* follower = nullptr;
    GameObject* container = nullptr;
    GameObject* center = nullptr;
    GameObject* anchor = nullptr;
    BotsController* crowd = nullptr;
    int bots = 0;
};

TEST_F(BotsControllerTest, RegistersItselfAndGluesTheCameraToItsAnchor) {
    EXPECT_EQ(manager->_BotsController.get(), crowd);
    ExpectNear(camObj->transform().position(), anchor->transform().position(), "camera");
    // A quaternion and its negative describe the same rotation, hence the absolute value. A dot
    // product of 0.9999 allows about 1.6 degrees of difference.
    EXPECT_GT(std::fabs(glm::dot(camObj->transform().rotation(), anchor->transform().rotation())),
              0.9999f);
}

TEST_F(BotsControllerTest, JoiningBotsTakeTheSpiralSlots) {
    struct Case {
        float degree, distance;
    };
    // The pairs cover different shapes: 90 degrees puts the outer bots on the axes, while 0
    // degrees lines them up along +x at 1.5, 2.12 and 2.60 from the centre.
    for (const Case c : {Case{90, 1}, Case{137.5f, 0.8f}, Case{30, 2}, Case{0, 1.5f}}) {
        SCOPED_TRACE(testing::Message() << "degree " << c.degree << " distance " << c.distance);
        crowd->degreeCircle = c.degree;
        crowd->distanceToBot = c.distance;
        std::vector<Bot*> four;
        for (int i = 0; i < 4; ++i) {
            Bot* b = MakeBot(Vec3(3.0f * static_cast<float>(i), 2, 40));
            // Turned away on purpose, so the identity check below proves that joining resets the
            // rotation. Parent and rotation are checked before any frame runs; only the position
            // takes time.
            b->transform().SetRotation(math::Euler(0, 70, 0));
            crowd->AddBotToList(b);
            EXPECT_EQ(b->transform().parent(), &container->transform());
            EXPECT_EQ(b->transform().localRotation(), math::Identity()) << "the joining bot";
            four.push_back(b);
        }
        Frames(kSlotFrames + 1);
        ASSERT_EQ(crowd->mainListBotsCount.size(), 4u);
        ExpectNear(four[0]->transform().localPosition(), center->transform().localPosition(),
                   "bot 0");
        for (int i = 1; i < 4; ++i) {
            const float a = c.degree * static_cast<float>(i) * math::kDeg2Rad;
            const float r = c.distance * std::sqrt(static_cast<float>(i));
            const Vec3 want =
                center->transform().localPosition() + Vec3(r * std::cos(a), 0, r * std::sin(a));
            ExpectNear(four[static_cast<size_t>(i)]->transform().localPosition(), want, "bot i");
        }
        // Each case has to start with an empty list, or the size check for four bots would fail
        // from the second case on.
        for (Bot* b : four) {
            crowd->RemoveBotList(b);
            e.scene.Destroy(&b->gameObject());
        }
        Frames(1);
    }
}

// A limit is the track clamp minus the outermost bot's local x. For bots at -1 and 2 with clamps
// -4 and 4, the container may move from -4 - (-1) = -3 to 4 - 2 = 2.
TEST_F(BotsControllerTest, LimitsKeepTheOutermostBotsInsideTheClamps) {
    struct Case {
        std::vector<float> xs;
        float left, right, wantLeft, wantRight;
    };
    const Case cases[] = {
        {{-1, 2}, -4, 4, -3, 2},
        {{0.5f}, -4, 4, -4.5f, 3.5f},
        {{-3, 1, 0}, -2, 2, 1, 1},  // crowd wider than the track: crossed limits
        {{2, 2}, -1, 5, -3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "first x " << c.xs.front());
        // Bots of earlier cases stay children of the container, so the expected values also prove
        // that the list is measured and not the children.
        crowd->mainListBotsCount.clear();
        crowd->clampForOneLeftX = c.left;
        crowd->clampForOneRightX = c.right;
        for (float x : c.xs) {
            Bot* b = MakeBot();
            // Placed and listed by hand instead of through AddBotToList, so no slot move shifts
            // the chosen x values.
            b->transform().SetParent(&container->transform(), false);
            b->transform().SetLocalPosition(Vec3(x, 0, 0));
            crowd->mainListBotsCount.emplace_back(b);
        }
        crowd->UpdateClamp();
        EXPECT_FLOAT_EQ(crowd->localClampForOneLeftX, c.wantLeft);
        EXPECT_FLOAT_EQ(crowd->localClampForOneRightX, c.wantRight);
    }
    // An empty crowd keeps the last limits.
    crowd->mainListBotsCount.clear();
    crowd->UpdateClamp();
    // These values are left from the last case, -1 - 2 = -3 and 5 - 2 = 3, so a change to the end
    // of the table changes them too.
    EXPECT_FLOAT_EQ(crowd->localClampForOneLeftX, -3);
    EXPECT_FLOAT_EQ(crowd->localClampForOneRightX, 3);
}

TEST_F(BotsControllerTest, SteeringMovesOnlyTheContainersXWithinTheLimits) {
    struct Case {
        float lo, hi, startX, posX, want;
    };
    const Case cases[] = {
        {0, 0, 0, 500, 0},  // before the first refresh both limits are 0
        {0, 0, 0, -500, 0},
        {-3, 2, 0, 100, 1},
        {-3, 2, 0, 1000, 2},
        {-3, 2, 0, -1000, -3},
        {-3, 2, 1.5f, -50, 1},
        {1, -1, 0, 50, 1},    // crossed: below the lower limit gives the lower
                              // one
        {1, -1, 0, 100, -1},  // at the lower limit already gives the upper one
        {1, -1, 0, 300, -1},
    };
    // Each call adds posX times the sensitivity of 0.01 to the current x and then clamps: from
    // 1.5, a posX of -50 gives 1.5 - 0.5 = 1. With limits 1 and -1, 0.5 is below the lower limit
    // and becomes 1, while exactly 1 passes that test and is cut to -1.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "limits " << c.lo << ".." << c.hi << " posX " << c.posX);
        crowd->localClampForOneLeftX = c.lo;
        crowd->localClampForOneRightX = c.hi;
        container->transform().SetLocalPosition(Vec3(c.startX, 0.5f, 7));
        crowd->UpdatePositionX(c.posX);
        EXPECT_FLOAT_EQ(container->transform().localPosition().x, c.want);
        EXPECT_EQ(container->transform().localPosition().y, 0.5f);
        EXPECT_EQ(container->transform().localPosition().z, 7);
    }
}

TEST_F(BotsControllerTest, JoinDuringARelayoutRefreshesLimitsOnlyAfterTheLatestMoves) {
    crowd->AddBotToList(MakeBot(Vec3(-2, 0, 30)));
    Frames(5);
    crowd->AddBotToList(MakeBot(Vec3(2, 0, 30)));
    // The first join's refresh would have come by now; it was replaced.
    Frames(kSlotFrames - 4);
    // Sixteen frames have passed since the first join but only eleven since the second. Limits
    // still at their initial 0 show that the second join replaced the pending refresh instead of
    // adding one.
    EXPECT_EQ(crowd->localClampForOneLeftX, 0);
    EXPECT_EQ(crowd->localClampForOneRightX, 0);
    Frames(6);
    const float min = std::min(Slot(0).x, Slot(1).x), max = std::max(Slot(0).x, Slot(1).x);
    // Slot 0 is at x = 0.5 and slot 1 at about -0.090, so the limits become roughly -3.910 and
    // 3.5.
    EXPECT_NEAR(crowd->localClampForOneLeftX, -4 - min, 1e-4f);
    EXPECT_NEAR(crowd->localClampForOneRightX, 4 - max, 1e-4f);
}

TEST_F(BotsControllerTest, RemovedBotLeavesAGapThatTheNextJoinCloses) {
    std::vector<Bot*> three;
    for (int i = 0; i < 3; ++i) {
        three.push_back(MakeBot(Vec3(0, 0, 30)));
        crowd->AddBotToList(three.back());
    }
    Frames(kSlotFrames + 1);
    // Taken in world space before the removal, because the change of parent alters the local
    // position but must not move the bot.
    const Vec3 deadAt = three[1]->transform().position();
    crowd->RemoveBotList(three[1]);
    EXPECT_EQ(three[1]->transform().parent(), &level->transform()) << "the controller's parent";
    ExpectNear(three[1]->transform().position(), deadAt, "keeps its world position");
    // A full move time passes, so a re-layout started by the removal would have shown. The third
    // bot is now second in the list but keeps its old place until the next join lays everyone out
    // by list index.
    Frames(kSlotFrames + 1);
    ExpectNear(three[2]->transform().localPosition(), Slot(2), "no re-layout on leaving");

    Bot* fresh = MakeBot(Vec3(0, 0, 30));
    crowd->AddBotToList(fresh);
    Frames(kSlotFrames + 1);
    ExpectNear(three[0]->transform().localPosition(), Slot(0), "bot 0");
    ExpectNear(three[2]->transform().localPosition(), Slot(1), "closes the gap");
    ExpectNear(fresh->transform().localPosition(), Slot(2), "the new bot");
    ExpectNear(three[1]->transform().position(), deadAt, "the dead bot stays behind");
}

TEST_F(BotsControllerTest, BotLeavingDuringItsSlotMoveStaysWhereItLeft) {
    Bot* first = MakeBot(Vec3(0, 0, 30));
    crowd->AddBotToList(first);
    Bot* second = MakeBot(Vec3(3, 0, 34));
    crowd->AddBotToList(second);
    // Four of the fifteen frames leave the second bot between its start and its slot. A move still
    // running after the removal would write container coordinates under the level and throw the
    // bot about 30 units back.
    Frames(4);
    crowd->RemoveBotList(second);
    const Vec3 leftAt = second->transform().position();
    Frames(kSlotFrames);
    ExpectNear(second->transform().position(), leftAt, "not thrown to container coordinates");
    ExpectNear(first->transform().localPosition(), Slot(0), "the others still reach their slots");
}

TEST_F(BotsControllerTest, JoiningTwiceKeepsOneEntry) {
    Bot* b = MakeBot();
    crowd->AddBotToList(b);
    // Moved out by hand while still listed, so the second join has to restore the parent without
    // adding a duplicate entry.
    b->transform().SetParent(&level->transform(), true);
    crowd->AddBotToList(b);
    EXPECT_EQ(crowd->mainListBotsCount.size(), 1u);
    EXPECT_EQ(b->transform().parent(), &container->transform());
    // Leaving when not a member only re-parents.
    Bot* stranger = MakeBot();
    crowd->RemoveBotList(stranger);
    EXPECT_EQ(crowd->mainListBotsCount.size(), 1u);
    EXPECT_EQ(stranger->transform().parent(), &level->transform());
}

TEST_F(BotsControllerTest, ActiveMoveStartsTheTrackAndTheWatch) {
    crowd->AddBotToList(MakeBot());
    crowd->ActiveMove();
    EXPECT_TRUE(follower->follow);
    EXPECT_EQ(follower->followSpeed, 6);
    EXPECT_TRUE(crowd->checkDieCoroutine.IsRunning());
    // The hint call is pending even though the fixture's level is 3, so the level is not what
    // decides whether it gets scheduled.
    EXPECT_TRUE(crowd->IsInvoking("DelayActiveTutorialRunner"));
    crowd->StopMove();
    EXPECT_FALSE(follower->follow);
    EXPECT_EQ(follower->followSpeed, 0);
    EXPECT_FALSE(crowd->checkDieCoroutine.IsRunning());
}

TEST_F(BotsControllerTest, AnEmptyCrowdLosesExactlyOnce) {
    enum class When { AtStart, LastBotLeaves, LastBotDestroyed };
    for (When when : {When::AtStart, When::LastBotLeaves, When::LastBotDestroyed}) {
        SCOPED_TRACE(static_cast<int>(when));
        // A flag left by the previous case's loss must not influence this one.
        core->isGameOver = false;
        crowd->mainListBotsCount.clear();
        Bot* last = nullptr;
        if (when != When::AtStart) {
            last = MakeBot();
            crowd->AddBotToList(last);
        }
        const int before = Attempts();
        crowd->ActiveMove();
        if (when == When::AtStart) {
            // No frame has run yet: the watch makes its first check inside ActiveMove itself, so
            // an empty crowd has already lost when the call returns.
            EXPECT_EQ(Attempts(), before + 1) << "found in the frame the crowd starts";
        } else {
            Frames(3);
            EXPECT_EQ(Attempts(), before) << "a crowd with a bot runs on";
            if (when == When::LastBotLeaves)
                crowd->RemoveBotList(last);
            else
                e.scene.Destroy(&last->gameObject());
            // In the destroyed case the test never calls RemoveBotList, so a listed bot that no
            // longer exists has to count as gone.
            Frames(2);
            EXPECT_EQ(Attempts(), before + 1);
        }
        EXPECT_FALSE(follower->follow) << "the track stays stopped after the loss";
        EXPECT_EQ(follower->followSpeed, 0);
        EXPECT_FALSE(crowd->checkDieCoroutine.IsRunning());
        // The watch has ended: a fresh level state hears no second loss.
        core->isGameOver = false;
        Frames(10);
        EXPECT_EQ(Attempts(), before + 1);
    }
}

TEST_F(BotsControllerTest, DragHintPausesTheFirstTwoLevelsUntilTheNextSteer) {
    struct Case {
        int level;
        bool pauses;
    };
    for (const Case c : {Case{1, true}, Case{2, true}, Case{3, false}, Case{8, false}}) {
        SCOPED_TRACE(testing::Message() << "level " << c.level);
        data->userData.level = c.level;
        crowd->AddBotToList(MakeBot());
        crowd->ActiveMove();
        // Steering before the hint does not cancel it.
        crowd->UpdatePositionX(0);
        // The hint has to appear between frame 38 at 0.594 s and frame 40 at 0.625 s.
        Frames(38);  // 0.59 s
        EXPECT_EQ(Time::timeScale(), 1);
        Frames(2);
        EXPECT_EQ(Time::timeScale(), c.pauses ? 0 : 1);
        EXPECT_EQ(hint->activeSelf(), c.pauses);
        Frames(5);
        EXPECT_EQ(Time::timeScale(), c.pauses ? 0 : 1) << "paused until the next steer";
        // A steer of zero is enough to resume, and it acts within the call, without waiting for a
        // frame.
        crowd->UpdatePositionX(0);
        EXPECT_EQ(Time::timeScale(), 1);
        EXPECT_FALSE(hint->activeSelf());
        // Ends the watch before the next level starts it again. Bots from earlier levels stay in
        // the list, so no case can end in a loss.
        crowd->StopMove();
    }
}

TEST_F(BotsControllerTest, TheWatchRunsDuringTheHintPause) {
    data->userData.level = 1;
    Bot* only = MakeBot();
    crowd->AddBotToList(only);
    crowd->ActiveMove();
    // Long enough for the hint to set the time scale to 0. From here on a wait in scaled time
    // would never finish, so the watch has to go by frames to notice the removal.
    Frames(40);
    ASSERT_EQ(Time::timeScale(), 0);
    const int before = Attempts();
    crowd->RemoveBotList(only);
    Frames(1);
    EXPECT_EQ(Attempts(), before + 1);
}

TEST_F(BotsControllerTest, EndRunnerStopsTheCrowdAndEmptiesItWithoutALoss) {
    std::vector<Bot*> two{MakeBot(), MakeBot()};
    for (Bot* b : two)
        crowd->AddBotToList(b);
    crowd->ActiveMove();
    manager->isRunnerPart = true;
    Frames(2);
    const int before = Attempts();
    // Emptying the list looks like a loss to a running watch, so the watch has to be stopped as
    // well; the ten frames below would reveal a late report.
    crowd->EndRunner();
    EXPECT_FALSE(manager->isRunnerPart);
    EXPECT_FALSE(follower->follow);
    EXPECT_EQ(follower->followSpeed, 0);
    EXPECT_TRUE(crowd->mainListBotsCount.empty());
    EXPECT_FALSE(crowd->checkDieCoroutine.IsRunning());
    Frames(10);
    EXPECT_EQ(Attempts(), before);
    // Unlike RemoveBotList, ending the run drops the bots from the list but leaves them under the
    // container.
    for (Bot* b : two)
        EXPECT_EQ(b->transform().parent(), &container->transform());
}

TEST_F(BotsControllerTest, TheTracksEndCallReachesEndRunnerByName) {
    crowd->AddBotToList(MakeBot());
    crowd->ActiveMove();
    manager->isRunnerPart = true;
    EXPECT_TRUE(crowd->CallMethod("EndRunner"));
    EXPECT_FALSE(manager->isRunnerPart);
    // The argument arrives as text and has to convert to the method's number: 12.5 does and the
    // call succeeds, while a word makes it return false.
    EXPECT_TRUE(crowd->CallMethod("UpdatePositionX", "12.5"));
    EXPECT_FALSE(crowd->CallMethod("UpdatePositionX", "left"));
}

}  // namespace
}  // namespace cf

namespace cf {
namespace {

// The shipped crowd rig: its follower's end-of-track call reaches EndRunner.
TEST(BotsControllerRigTest, TheTracksEndEndsTheRunnerPart) {
    Engine e;
    e.log.SetEcho(false);
    ASSERT_TRUE(test::LoadShippedAssets(e));
    // Has to exist before the rig is spawned, since the controller is expected in the registry
    // right after spawning.
    GameManager* manager = e.scene.CreateObject("GameManager")->AddComponent<GameManager>();
    GameObject* rig = e.scene.Spawn(*e.templates.Find("templates/runner/runner_rig.json"));
    auto* crowd = rig->GetComponent<BotsController>();
    ASSERT_EQ(manager->_BotsController.get(), crowd);
    // Without a bot the watch would report a loss as soon as ActiveMove is called.
    crowd->AddBotToList(e.scene.CreateObject("Runner0")->AddComponent<Bot>());
    // Set before ActiveMove, which hands the speed to the follower. At 200 units per second the
    // 120 frames, or 1.875 s, cover up to 375 units; if the end is not reached by then, the flag
    // check after the loop fails.
    crowd->moveSpeed = 200;
    crowd->ActiveMove();
    manager->isRunnerPart = true;
    for (int i = 0; i < 120 && manager->isRunnerPart; ++i)
        e.Frame(kDt);
    EXPECT_FALSE(manager->isRunnerPart);
    EXPECT_TRUE(crowd->_splineFollower->reachedEnd());
    EXPECT_EQ(crowd->_splineFollower->followSpeed, 0);
}

}  // namespace
}  // namespace cf
