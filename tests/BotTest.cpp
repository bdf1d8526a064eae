/*
 * Checks single bots built from the shipped templates: set-up, moving, turning, target choice,
 * materials, shaking, ragdoll, effects and switches, and the lookup of the bots' manager. Spawn
 * gives a bot as created, while Started also runs the frame in which it sets itself up, which the
 * other calls rely on. Timed actions make their first step inside the call, using the length of
 * the last frame, and the rest in later frames. The expected frame counts and positions are
 * therefore one step ahead of what the number of frames after the call suggests.
 */
#include <gtest/gtest.h>

#include "AssetFolders.h"

#include <cmath>
#include <string>
#include <vector>

#include "bots/Bot.h"
#include "bots/BotsManager.h"
#include "bots/PlayerBot.h"
#include "content/ComponentCatalog.h"
#include "content/ContentLoader.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Math3D.h"
#include "platform/MeshRenderer.h"
#include "platform/SkinnedMeshRenderer.h"

namespace cf {
namespace {

// Frame time exact in binary, so timed moves land on whole frames.
constexpr double kDt = 0.125;

// The game's own bot templates in a bare scene with a main camera.
class BotTest : public ::testing::Test {
  protected:
    // No BotsManager is created here, and the manager test at the end counts on that when it
    // expects none at first.
    BotTest() {
        e.log.SetEcho(false);
        test::LoadShippedAssets(e);
        GameObject* cam = test::AddMainCamera(e);
        cam->AddComponent<Camera>();
    }
    // No frame has run when this returns, so the animator reference is still empty and the health
    // bar shows nothing useful yet. The template must exist, since it is dereferenced right after
    // the check.
    Bot* Spawn(const std::string& file, const Vec3& at = Vec3(0)) {
        const Template* t = e.templates.Find("templates/bots/" + file + ".json");
        EXPECT_NE(t, nullptr) << file;
        return e.scene.Spawn(*t, at, math::Identity())->GetComponent<Bot>();
    }
    // The frame runs the whole scene, so bots started earlier move on by 1/8 s too. It also leaves
    // 1/8 s as the last frame time, which the first step of a following move or turn uses.
    Bot* Started(const std::string& file, const Vec3& at = Vec3(0)) {
        Bot* b = Spawn(file, at);
        Frames(1);
        return b;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            e.Frame(kDt);
    }
    // Works for the first body part, which has a skinned renderer; the second has a plain
    // MeshRenderer and would need another lookup.
    static Color Skin(const Bot& b) {
        return b.partBody[0]->GetComponent<SkinnedMeshRenderer>()->material().color;
    }

    Engine e;
};

TEST_F(BotTest, FirstActivationSetsUpBarRagdollAndRig) {
    Bot* b = Spawn("fighter_2");
    EXPECT_FALSE(b->_animator);
    EXPECT_FALSE(b->healthBar->gameObject().activeSelf()) << "the bar hides itself on creation";
    Frames(1);
    EXPECT_EQ(b->_animator.get(), b->gameObject().GetComponent<Animator>());
    EXPECT_EQ(b->navAgent.get(), b->gameObject().GetComponent<NavMeshAgent>());
    // The number shown is one above the number in the template's file name.
    EXPECT_EQ(b->healthBar->textNumLvl->text(), "3");
    EXPECT_EQ(b->healthBar->currentFill, static_cast<float>(b->countHealth));
    EXPECT_EQ(b->healthBar->maxHealth, static_cast<float>(b->countHealth));
    ASSERT_GE(b->rbParts.size(), 1u);
    // Until the ragdoll is switched on, physics must neither move the body parts nor let them
    // collide, or they would pull against the animation.
    for (const auto& body : b->rbParts) {
        EXPECT_TRUE(body->isKinematic);
        EXPECT_FALSE(body->detectCollisions);
    }
    EXPECT_FALSE(b->rigbuilder->enabled());
    EXPECT_FALSE(b->healthBar->gameObject().activeSelf());
}

// One call of MoveToTarget and what must follow. A duration of 0.5 s takes four steps of 1/8 s;
// one is made in the call, which leaves three frames to land.
struct MoveCase {
    const char* name;
    float speed;         // argument; 0 takes the bot's moveToTarget
    float moveToTarget;  // the bot's default duration
    bool isRun;
    int framesToLand;  // frames after the call until the bot stands on the target
    bool idle;         // whether "Idle" follows, one frame after landing
};
void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.name;
}

class BotMoveTest : public BotTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(BotMoveTest, InterpolatesOverTheDurationAndEndsAsAsked) {
    const MoveCase& c = GetParam();
    Bot* b = Started("fighter_0");
    b->moveToTarget = c.moveToTarget;
    const Vec3 goal(4, 0, 8);
    // Sets a known trigger first, so that a later "Idle" can be told apart from a move that fires
    // nothing.
    b->PlayAnimation("Run");
    b->MoveToTarget(goal, false, c.isRun, c.speed);
    const char* const end = c.idle ? "Idle" : "Run";
    if (c.framesToLand == 0) {
        EXPECT_EQ(b->transform().position(), Vec3(0)) << "a zero duration does not move";
        EXPECT_EQ(b->_animator->lastTrigger(), end);
    } else {
        const float duration = c.speed != 0 ? c.speed : c.moveToTarget;
        // For 0.5 s this is 0.125 / 0.5 = 0.25, so the bot already stands at (1, 0, 2) when the
        // call returns.
        const float first = static_cast<float>(kDt) / duration;  // the step made at the call
        EXPECT_EQ(b->transform().position(), goal * first);
        Frames(c.framesToLand);
        EXPECT_EQ(b->transform().position(), goal);
        EXPECT_EQ(b->_animator->lastTrigger(), "Run") << "nothing fires on landing";
        Frames(1);
        EXPECT_EQ(b->_animator->lastTrigger(), end);
    }
    EXPECT_FALSE(b->moveToTargetCoroutine.IsRunning());
    // Further frames must not move the bot: a finished move leaves it on the goal, and a zero
    // duration leaves it at the start.
    Frames(4);
    EXPECT_EQ(b->transform().position(), c.framesToLand == 0 ? Vec3(0) : goal);
}

// The 9 in the first case would take far too long, which shows that a duration passed in the call
// wins over the bot's own. The second passes 0 and falls back to the bot's 0.5.
INSTANTIATE_TEST_SUITE_P(Cases, BotMoveTest,
                         ::testing::Values(MoveCase{"OwnDuration", 0.5f, 9, false, 3, true},
                                           MoveCase{"DefaultDuration", 0, 0.5f, false, 3, true},
                                           MoveCase{"RunKeepsRunning", 0.5f, 0, true, 3, false},
                                           MoveCase{"ZeroDurationIdlesAtOnce", 0, 0, false, 0,
                                                    true},
                                           MoveCase{"ZeroDurationRunning", 0, 0, true, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BotTest, SecondMoveStopsTheFirstAndStartsWhereTheBotStands) {
    Bot* b = Started("fighter_0");
    b->MoveToTarget(Vec3(8, 0, 0), false, false, 1);  // 1/8 of the way at once
    Frames(1);
    // The handle is copied before the second move replaces the one in the bot, so the test can
    // still ask about the first routine.
    const RoutineHandle first = b->moveToTargetCoroutine;
    const Vec3 midway = b->transform().position();
    EXPECT_EQ(midway, Vec3(2, 0, 0));
    b->PlayAnimation("Run");
    b->MoveToTarget(Vec3(2, 0, 4), false, true, 0.5f);
    EXPECT_FALSE(first.IsRunning());
    EXPECT_EQ(b->transform().position(), Vec3(2, 0, 1)) << "a quarter from where it stood";
    // Twelve frames are more than the six the first move had left, so any trace of it, in position
    // or trigger, would show by now.
    Frames(12);
    EXPECT_EQ(b->transform().position(), Vec3(2, 0, 4));
    EXPECT_EQ(b->_animator->lastTrigger(), "Run") << "the stopped move fires no Idle";
}

// The second argument makes the goal local. The bot gets a new parent in the middle of the move,
// and must end at (0, 0, 4) under it, which is x = 100 in the world; a move in world space would
// end at x = 0.
TEST_F(BotTest, LocalMoveFollowsANewParent) {
    Bot* b = Started("fighter_0");
    GameObject* carrier = e.scene.CreateObject("Carrier");
    carrier->transform().SetLocalPosition(Vec3(100, 0, 0));
    b->MoveToTarget(Vec3(0, 0, 4), true, true, 0.5f);
    b->transform().SetParent(&carrier->transform(), true);
    Frames(4);
    EXPECT_EQ(b->transform().localPosition(), Vec3(0, 0, 4));
    EXPECT_EQ(b->transform().position(), Vec3(100, 0, 4));
}

// Forward is the direction expected once the turn is over, with the bot standing at (1, 0, 1) and
// first facing +X.
struct TurnCase {
    const char* name;
    Vec3 target;
    Vec3 forward;  // after the turn
};
void PrintTo(const TurnCase& c, std::ostream* os) {
    *os << c.name;
}

class BotTurnTest : public BotTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(BotTurnTest, TurnsHorizontallyInAFifthOfASecond) {
    Bot* b = Started("fighter_0", Vec3(1, 0, 1));
    b->transform().SetRotation(math::Euler(0, 90, 0));
    b->ActiveRotateToTarget(GetParam().target);
    // The step in the call and this frame make 0.25 s, just past the 0.2 s a turn takes.
    Frames(1);  // 0.25 s have passed
    const Vec3 f = b->transform().forward();
    EXPECT_NEAR(f.x, GetParam().forward.x, 1e-5f);
    EXPECT_NEAR(f.y, GetParam().forward.y, 1e-5f);
    EXPECT_NEAR(f.z, GetParam().forward.z, 1e-5f);
}

// Height is dropped before the direction is taken: from (1, 0, 1) to (1, 5, -9) leaves (0, 0,
// -10), hence -Z. A point straight above leaves no direction at all, and the bot then turns to the
// identity rotation, not staying at +X.
INSTANTIATE_TEST_SUITE_P(
    Cases, BotTurnTest,
    ::testing::Values(TurnCase{"TowardsAPointBehind", Vec3(1, 5, -9), Vec3(0, 0, -1)},
                      TurnCase{"IgnoresHeight", Vec3(-3, -7, 1), Vec3(-1, 0, 0)},
                      TurnCase{"StraightAboveGivesIdentity", Vec3(1, 10, 1), Vec3(0, 0, 1)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BotTest, TurnIsANormalisedBlendHalfway) {
    Bot* b = Started("fighter_0");
    e.Frame(0.1);  // the turn's first step below takes half of its 0.2 s
    b->ActiveRotateToTarget(Vec3(5, 0, 0));
    const Quat half = math::Nlerp(math::Identity(), math::Euler(0, 90, 0), 0.5f);
    // A quaternion and its negative mean the same rotation, so the sign of the dot product is
    // ignored.
    EXPECT_NEAR(std::abs(glm::dot(b->transform().rotation(), half)), 1.0f, 1e-5f);
}

TEST_F(BotTest, NearestTargetSkipsAbsentEntriesAndBreaksTiesByIndex) {
    Bot* self = Started("fighter_0");
    Bot* a = Started("fighter_1", Vec3(3, 0, 0));
    Bot* tie = Started("fighter_1", Vec3(0, 0, -3));
    Bot* near = Started("fighter_2", Vec3(0, 0, 2));
    Bot* gone = Started("fighter_2", Vec3(0, 0, 1));
    // Taken while the bot lives, so that the lists below can hold an entry whose bot is gone. At
    // distance 1 it would win every comparison if it were still counted.
    const Ref<Bot> goneRef(gone);
    e.scene.Destroy(&gone->gameObject());
    Frames(1);

    EXPECT_EQ(self->GetNewBot({}), nullptr);
    // Both stand 3 away, one on X and one on -Z. Swapping them in the list swaps the answer, so
    // the earlier entry wins a tie.
    EXPECT_EQ(self->GetNewBot({a, tie}), a);
    EXPECT_EQ(self->GetNewBot({tie, a}), tie);
    EXPECT_EQ(self->GetNewBot({a, near, tie}), near);
    // A dead entry in the list must not hide the living ones.
    EXPECT_EQ(self->GetNewBot({goneRef, a, near}), near);
    EXPECT_EQ(self->GetNewBot({goneRef}), nullptr);
}

TEST_F(BotTest, MaterialSwapFillsEverySlotOfEveryPart) {
    Bot* b = Started("fighter_0");
    auto* head = b->partBody[1]->GetComponent<MeshRenderer>();
    head->SetMaterials({Material{"A", {}}, Material{"B", {}}, Material{"C", {}}});
    // An object without a renderer and, after it, an empty entry: the swap has to pass over both.
    GameObject* bare = e.scene.CreateObject("Bare", &b->transform());
    b->partBody.push_back(bare);
    b->partBody.push_back(nullptr);
    const Material m{"Swap", Color{0.5f, 0.5f, 0.5f, 1}};

    b->ChangeMaterials(m);
    EXPECT_EQ(head->materials(), (std::vector<Material>{m, m, m}));
    EXPECT_EQ(b->partBody[0]->GetComponent<SkinnedMeshRenderer>()->material(), m);
    // The bot's own list of materials is not touched by the swap, so the original can still be
    // fetched from it.
    EXPECT_EQ(b->GetMaterial(0), b->botsMaterial[0]);
}

TEST_F(BotTest, ShakeRestartsWithOneRunningAndEndsAtTheOrigin) {
    Bot* b = Started("fighter_0");
    GameObject& shaker = *b->ShakerObject;
    // An offset far from the origin shows that the shake sets the local position outright, within
    // 0.1 on X and Z, and does not add to what it finds.
    shaker.transform().SetLocalPosition(Vec3(5, 5, 5));
    b->ShakerBot();
    const RoutineHandle firstShake = b->shakerBotCoroutine;
    const Vec3 p = shaker.transform().localPosition();
    EXPECT_EQ(p.y, 0);
    EXPECT_LE(std::abs(p.x), 0.1f);
    EXPECT_LE(std::abs(p.z), 0.1f);
    // Two steps of the flash towards red: 0.25 of 0.3 s.
    Frames(1);
    const Color partly = Skin(*b);
    EXPECT_NEAR(partly.g, 1 - 0.25f / 0.3f, 1e-5f);
    EXPECT_EQ(partly.r, 1);

    b->ShakerBot();
    EXPECT_FALSE(firstShake.IsRunning());
    EXPECT_TRUE(b->shakerBotCoroutine.IsRunning());
    // The new flash starts from the partly red colour it finds.
    EXPECT_NEAR(Skin(*b).g, partly.g * (1 - 0.125f / 0.3f), 1e-5f);
    // The shaking is over well before the flash, which needs the further frames below to fade back
    // to white.
    Frames(2);
    EXPECT_EQ(shaker.transform().localPosition(), Vec3(0));
    Frames(6);
    EXPECT_EQ(Skin(*b), (Color{1, 1, 1, 1}));
    EXPECT_FALSE(b->lightingBotCoroutine.IsRunning());
}

TEST_F(BotTest, RagdollFreesTheBodiesAndThePushThrowsTheRoot) {
    Bot* b = Started("fighter_0");
    b->EnableRagdoll();
    EXPECT_FALSE(b->_animator->enabled());
    EXPECT_TRUE(b->navAgent->enabled()) << "the agent is not the ragdoll's business";
    for (const auto& body : b->rbParts) {
        EXPECT_FALSE(body->isKinematic);
        EXPECT_TRUE(body->detectCollisions);
    }
    b->PushBot(Vec3(0, 0, 1));
    // The push direction is scaled to a speed of 200 on the first body.
    EXPECT_EQ(b->rbParts[0]->velocity(), Vec3(0, 0, 200));
    // Freezes the bodies again but leaves the animator off, so the bot does not return to its
    // animations by this call.
    b->DisableRagdoll();
    EXPECT_TRUE(b->rbParts[0]->isKinematic);
    EXPECT_FALSE(b->_animator->enabled()) << "nothing turns a ragdoll back";
}

TEST_F(BotTest, PunchEffectSitsInFrontOfTheBot) {
    Bot* b = Started("fighter_0", Vec3(3, 0, 3));
    b->transform().SetRotation(math::Euler(0, 90, 0));
    b->SpawnFxPushBotRunner();
    Transform* fx = b->transform().Find("FxPunch");
    ASSERT_NE(fx, nullptr);
    // Placed in the bot's own space, one up and half a unit ahead. The bot stands at x = 3 and is
    // turned by 90 degrees, so ahead is world +X and the effect lands at x = 3.5.
    EXPECT_EQ(fx->localPosition(), Vec3(0, 1, 0.5f));
    EXPECT_NEAR(fx->position().x, 3.5f, 1e-5f);
    const int children = b->transform().childCount();
    b->fxPushRunner = {};
    b->SpawnFxPushBotRunner();  // a bot without the effect spawns nothing
    EXPECT_EQ(b->transform().childCount(), children);
}

TEST_F(BotTest, SwitchesActOnlyOnPartsTheBotHas) {
    Bot* b = Started("fighter_0");
    b->ActiveRigBuilder(true);
    EXPECT_TRUE(b->rigbuilder->enabled());
    b->ActiveNavAgent(false);
    EXPECT_FALSE(b->navAgent->enabled());
    b->ActiveHealthBar(true);
    EXPECT_TRUE(b->healthBar->gameObject().activeSelf());
    b->ActiveNumLvlHealthBar();
    EXPECT_FALSE(b->healthBar->Fill->gameObject().activeSelf());
    b->ActiveFillHealthBar();
    EXPECT_TRUE(b->healthBar->Fill->gameObject().activeSelf());
    EXPECT_EQ(b->GetHandController(), b->handController.get());

    // With the parts taken away, the same calls must do nothing. There is no value to compare; the
    // test passes by getting through them.
    b->rigbuilder = nullptr;
    b->healthBar = nullptr;
    b->ActiveRigBuilder(false);
    b->ActiveHealthBar(false);
    b->ActiveFillHealthBar();
}

TEST_F(BotTest, ScriptsReachTheSwitchesByName) {
    Bot* b = Started("fighter_0");
    EXPECT_TRUE(b->CallMethod("ActiveHealthBar", "true"));
    EXPECT_TRUE(b->healthBar->gameObject().activeSelf());
    // Arguments arrive as text. One that does not read as a bool makes the call report failure.
    EXPECT_FALSE(b->CallMethod("ActiveHealthBar", "yes"));
    EXPECT_TRUE(b->CallMethod("PlayAnimation", "Victory"));
    EXPECT_EQ(b->_animator->state(), "Victory");
}

TEST_F(BotTest, ManagerIsFoundOnceAndFoundAgainAfterItsEnd) {
    // Finding nothing must not be remembered, or the manager created next would never be found.
    EXPECT_EQ(BotsManager::Instance(), nullptr);
    GameObject* o = e.scene.CreateObject("BotsManager");
    auto* m = o->AddComponent<BotsManager>();
    EXPECT_EQ(BotsManager::Instance(), m);
    e.scene.Destroy(o);
    // The object's removal is complete after a frame; the lookup must then drop the old manager
    // and search again.
    Frames(1);
    auto* again = e.scene.CreateObject("BotsManager2")->AddComponent<BotsManager>();
    EXPECT_EQ(BotsManager::Instance(), again);
}

}  // namespace
}  // namespace cf
