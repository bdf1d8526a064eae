/*
 * Tests the avatar that carries player bots in the park: how it arranges them, hands them out,
 * merges them and walks under joystick control. The fixture loads the shipped bot templates, fills
 * the manager's catalogue and connects avatar, joystick and park by hand. Tests load the avatar
 * through SetPlayerBots, then take bots out or merge them with a separately spawned station bot.
 * Removed objects are checked only after a frame has run.
 */
#include <gtest/gtest.h>

#include "AssetFolders.h"

#include <cmath>
#include <string>
#include <vector>

#include "bots/EnemyBot.h"
#include "bots/PlayerBot.h"
#include "core/GameManager.h"
#include "idle/Caesar.h"
#include "idle/IdleSetting.h"
#include "platform/Animator.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Joystick.h"
#include "platform/Math3D.h"

namespace cf {
namespace {

constexpr double kDt = 1.0 / 64;

// An avatar with an animator, a spiral centre and the registry's park controller holding the
// joystick, beside the shipped bot catalogue.
class CaesarTest : public ::testing::Test {
  protected:
    CaesarTest() {
        e.log.SetEcho(false);
        e.storage.SetDataFolder(dir.str());
        test::LoadShippedAssets(e);
        test::AddMainCamera(e)->AddComponent<Camera>();
        manager = e.scene.CreateObject("GameManager")->AddComponent<GameManager>();
        // The order is the merge chain: a bot's successor is the next entry of
        // charactersFighterLvlUp, so Fighter1 merges into index 2 and the fifth entry has no
        // successor.
        for (const char* f : {"fighter_0", "fighter_1", "fighter_2", "fighter_3", "fighter_4"}) {
            TemplateRef<Bot> t(e.templates.Find(std::string("templates/bots/") + f + ".json"));
            manager->AllBots.push_back(t);
            manager->charactersFighterLvlUp.push_back(t);
        }
        GameObject* park = e.scene.CreateObject("Park");
        idle = park->AddComponent<IdleSetting>();
        manager->IdleSetting = idle;
        stick = e.scene.CreateObject("Joystick")->AddComponent<Joystick>();
        idle->joystick = stick;
        // Beside the park, which hides itself on its first frame.
        GameObject* avatar = e.scene.CreateObject("Avatar");
        caesar = avatar->AddComponent<Caesar>();
        caesar->_animator = avatar->AddComponent<Animator>();
        caesar->navMeshAgent = avatar->AddComponent<NavMeshAgent>();
        caesar->navMeshAgent->SetEnabled(false);
        // The centre lies two units behind the avatar as its child. A step of 90 degrees and a
        // distance of 1 put the carried bots on the axes, which keeps the expected positions
        // simple.
        centre = e.scene.CreateObject("Centre", &avatar->transform());
        centre->transform().SetLocalPosition(Vec3(0, 0, -2));
        caesar->centrePositionBotResource = centre;
        caesar->degreeCircle = 90;
        caesar->distanceToBot = 1;
    }
    // Creates a bot at the scene root that the avatar does not carry, to act as the other half of
    // a merge. The template has to exist, because the lookup result is dereferenced unchecked.
    PlayerBot* Spawn(const std::string& file) {
        const Template* t = e.templates.Find("templates/bots/" + file + ".json");
        return e.scene.Spawn(*t, Vec3(0), math::Identity())->GetComponent<PlayerBot>();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            e.Frame(kDt);
    }
    const std::string& Trigger(const Animator& a) { return a.lastTrigger(); }

    // Members are destroyed in reverse order, so the data folder outlives the engine declared
    // after it.
    test::TempDir dir;
    Engine e;
    GameManager* manager = nullptr;
    IdleSetting* idle = nullptr;
    Joystick* stick = nullptr;
    Caesar* caesar = nullptr;
    GameObject* centre = nullptr;
};

TEST_F(CaesarTest, CarriedBotsSitOnAFermatSpiralAroundTheCentre) {
    caesar->SetPlayerBots({{"Fighter0"}, {"Fighter1"}, {"Fighter0"}, {"Fighter2"}});
    ASSERT_EQ(caesar->GetCountBotResource(), 4);
    const Vec3 c = centre->transform().localPosition();
    // Bot i sits at i times 90 degrees and radius sqrt(i). Around the centre at z = -2 this gives
    // (0, 0, -2), (0, 0, -1), (-1.414, 0, -2) and (0, 0, -3.732), reached at once without a frame.
    const Vec3 want[] = {c, c + Vec3(0, 0, 1), c + Vec3(-std::sqrt(2.0f), 0, 0),
                         c + Vec3(0, 0, -std::sqrt(3.0f))};
    for (int i = 0; i < 4; ++i) {
        const PlayerBot& b = *caesar->botsResource[static_cast<size_t>(i)];
        EXPECT_LT(glm::length(b.transform().localPosition() - want[i]), 1e-4f) << i;
        EXPECT_EQ(b.transform().parent(), &caesar->transform());
        EXPECT_EQ(b.gameObject().tag, "BotPlayer");
        EXPECT_TRUE(b.isAddToList && b.isRemoveToList) << "detached from the track's rules";
    }
    EXPECT_EQ(caesar->GetAllPlayerBots().size(), 4u);
    // Taking a bot also removes it from the carried list, hence three left, whereas
    // GetAllPlayerBots before it removed none.
    EXPECT_EQ(caesar->GetBotInCaesar()->NameBot, "Fighter2") << "the newest goes first";
    EXPECT_EQ(caesar->GetCountBotResource(), 3);
}

TEST_F(CaesarTest, MergeTakesTheFirstNamesakeAndStopsAtTheTopOfTheChain) {
    caesar->SetPlayerBots({{"Fighter1"}, {"Fighter4"}, {"Fighter1"}});
    PlayerBot* station = Spawn("fighter_1");
    EXPECT_TRUE(caesar->GetHasBotResource(*station));
    // Two carried bots match, so a reference to the first shows which one was used up. It tests
    // false once its bot is destroyed, which needs the frame below.
    const Ref<PlayerBot> first = caesar->botsResource[0];
    PlayerBot* merged = caesar->GetNewBotResourceToMerge(*station);
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->NameBot, "Fighter2");
    Frames(1);
    EXPECT_FALSE(first) << "the matched carried bot is destroyed";
    // One of three is consumed and the merged bot is returned to the caller, not added to the
    // carried ones.
    EXPECT_EQ(caesar->GetCountBotResource(), 2);

    PlayerBot* top = Spawn("fighter_4");
    // A Fighter4 is carried and matches, but the chain ends there, so the null result must come
    // without consuming it.
    EXPECT_EQ(caesar->GetNewBotResourceToMerge(*top), nullptr);
    EXPECT_EQ(caesar->GetCountBotResource(), 2) << "at the top the carried bot stays";
    EXPECT_FALSE(caesar->GetHasBotResource(*Spawn("fighter_3")));
}

// A catalogue whose next level is no player bot gives no merge: the copy it spawned at the
// scene root is removed rather than left to outlive the level, and the carried bot stays.
TEST_F(CaesarTest, MergeIntoABotThatIsNoPlayerBotLeavesNothingBehind) {
    TemplateRef<Bot> enemy(e.templates.Find("templates/bots/enemy_fighter_2.json"));
    // Index 2 is what Fighter1 merges into, so the successor is now an enemy bot.
    manager->charactersFighterLvlUp[2] = enemy;
    manager->AllBots.push_back(enemy);
    caesar->SetPlayerBots({{"Fighter1"}});
    PlayerBot* station = Spawn("fighter_1");
    EXPECT_EQ(caesar->GetNewBotResourceToMerge(*station), nullptr);
    // Gives the removal of the spawned copy a frame to take effect before the scene is searched.
    Frames(1);
    EXPECT_TRUE(e.scene.FindAll<EnemyBot>().empty());
    EXPECT_EQ(caesar->GetCountBotResource(), 1) << "the carried bot stays";
}

TEST_F(CaesarTest, JoystickWalksAndTriggersRunOnceAndIdleEveryStillFrame) {
    caesar->SetPlayerBots({{"Fighter0"}});
    Animator& carried = *caesar->botsResource[0]->gameObject().GetComponent<Animator>();
    caesar->speedMoveIdle = 4;
    caesar->ActiveMovingJoystick();
    EXPECT_TRUE(manager->isIdlePart);
    EXPECT_TRUE(stick->gameObject().activeSelf());
    stick->SetAxes(1, 0);
    Frames(2);
    EXPECT_TRUE(caesar->isMove);
    EXPECT_EQ(Trigger(*caesar->_animator), "Run");
    EXPECT_EQ(Trigger(carried), "Run") << "carried bots run along";
    EXPECT_GT(caesar->transform().position().x, 0) << "moved along +x";
    // A forward x above 0.99 means the avatar faces +x to within about 8 degrees.
    EXPECT_GT(caesar->transform().forward().x, 0.99f) << "turned to face the way it goes";
    stick->SetAxes(0, 0);
    Frames(1);
    EXPECT_FALSE(caesar->isMove);
    EXPECT_EQ(Trigger(*caesar->_animator), "Idle");
    EXPECT_FALSE(caesar->isRunAnim);
}

TEST_F(CaesarTest, StopIdleEndsJoystickControl) {
    caesar->ActiveMovingJoystick();
    caesar->StopIdle();
    // The stick is pushed only after control has ended. The position is compared exactly, so even
    // a tiny step in the four frames would fail.
    stick->SetAxes(1, 1);
    const Vec3 at = caesar->transform().position();
    Frames(4);
    EXPECT_EQ(caesar->transform().position(), at);
}

}  // namespace
}  // namespace cf
