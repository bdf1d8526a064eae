/*
 * Spawns player and enemy bots from the shipped templates into a whole engine and checks how they
 * join, die on traps, fight duels and enter or leave a crowd. Most contacts are made by calling
 * OnTriggerEnter directly; Frames then advances the engine so the timed part of a reaction can
 * play out. One test instead moves bots until their colliders overlap. Results are read from the
 * bots' state, their animator, material, collider and bodies, and from haptic requests recorded in
 * the engine's trace. Reading those requests empties the trace, so a test that checks them after
 * an action first discards what spawning left there.
 */
#include <gtest/gtest.h>

#include "AssetFolders.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "bots/EnemyBot.h"
#include "bots/PlayerBot.h"
#include "content/ComponentCatalog.h"
#include "content/ContentLoader.h"
#include "core/GameManager.h"
#include "persistence/GameData.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Math3D.h"
#include "platform/SkinnedMeshRenderer.h"
#include "platform/physics/BoxCollider.h"
#include "runner/BotsController.h"

namespace cf {
namespace {

// An eighth of a second is exact in binary, so frame times add up without rounding: 8 frames are
// exactly 1 second.
constexpr double kDt = 0.125;

// The game's bot templates with a profile (vibration on) and a registry without a crowd, so
// every crowd call must be skipped harmlessly.
class PlayerEnemyBotTest : public ::testing::Test {
  protected:
    // Order matters here: the storage folder is set before GameData exists, so the profile lives
    // in the temporary folder, and the assets are loaded before a test looks up a template. The
    // trace has to stay in memory because Haptics reads it back.
    PlayerEnemyBotTest() {
        e.log.SetEcho(false);
        e.trace.KeepInMemory(true);
        e.storage.SetDataFolder(dir.str());
        test::LoadShippedAssets(e);
        e.scene.CreateObject("GameData")->AddComponent<GameData>();
        e.scene.CreateObject("GameManager")->AddComponent<GameManager>();
        GameObject* cam = test::AddMainCamera(e);
        cam->AddComponent<Camera>();
    }
    template <class T>
    T* Spawn(const std::string& file, const Vec3& at) {
        // The argument is the bare template name: "fighter_0" becomes
        // templates/bots/fighter_0.json. The scene owns the spawned object, so the returned
        // pointer is good only until that object is destroyed.
        const Template* t = e.templates.Find("templates/bots/" + file + ".json");
        EXPECT_NE(t, nullptr) << file;
        return e.scene.Spawn(*t, at, math::Identity())->GetComponent<T>();
    }
    // A collider far from everything, carrying a tag, to hand to a contact handler.
    Collider& Toucher(const std::string& tag) {
        // Each call makes a new object, so a tag listed twice in a case means two different
        // colliders. A bot that reacts once must therefore remember its own state, not the
        // collider it met.
        GameObject* o = e.scene.CreateObject("Toucher " + tag);
        o->tag = tag;
        o->transform().SetLocalPosition(Vec3(0, -100, 0));
        return *o->AddComponent<BoxCollider>();
    }
    // Time moves only through this call. Whatever a test checks without calling it first must
    // already have happened inside the handler.
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            e.Frame(kDt);
    }
    // Haptic kinds asked for since the last call (the haptics service decides what is felt).
    std::vector<std::string> Haptics() {
        // Keeps the order of the requests, and repeats stay in the list, so a comparison also
        // catches a haptic played twice. Clearing drops the other trace lines too, not just the
        // haptic ones.
        std::vector<std::string> out;
        for (const auto& l : e.trace.lines()) {
            const auto j = nlohmann::json::parse(l);
            if (j["type"] == "haptic_asked")
                out.push_back(j["kind"]);
        }
        e.trace.ClearMemory();
        return out;
    }
    // Looks at the first body part only; the remaining parts are not checked.
    static std::string Skin(const Bot& b) {
        return b.partBody[0]->GetComponent<SkinnedMeshRenderer>()->material().name;
    }
    // The last trigger stays readable after it was set. An empty string means none was set since
    // the spawn, and an unchanged "Fight" means no later trigger followed it.
    static const std::string& Trigger(const Bot& b) { return b._animator->lastTrigger(); }
    static bool ColliderOn(const Bot& b) {
        return b.gameObject().GetComponent<Collider>()->enabled();
    }
    // True only when all three signs agree: animator off, first body moved by physics, and that
    // body colliding. A false result says that at least one is missing, not that all three are.
    static bool Ragdoll(const Bot& b) {
        return !b._animator->enabled() && !b.rbParts[0]->isKinematic &&
               b.rbParts[0]->detectCollisions;
    }
    // Counts direct children by name, so an effect attached deeper in the skeleton would not be
    // found.
    static int Punches(const Bot& b) {
        int n = 0;
        for (Transform* c : b.transform().children())
            n += c->gameObject().name == "FxPunch" ? 1 : 0;
        return n;
    }

    // Declared before the engine so that it is destroyed after it: the folder still exists while
    // the engine shuts down.
    test::TempDir dir;
    Engine e;
};

// ---- player bot contacts ------------------------------------------------------------------

struct ContactCase {
    const char* name;
    // Calls StopDetect before the first contact.
    bool stopDetect;
    std::vector<std::string> contacts;  // tags of the colliders entering, in order
    // From here on the fields are the expected state after the last contact.
    bool isAddToList;
    bool isRemoveToList;
    std::string tag;
    std::string material;
    std::string trigger;
    std::vector<std::string> haptics;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Failures then show the case name instead of raw bytes.
void PrintTo(const ContactCase& c, std::ostream* os) {
    *os << c.name;
}

class PlayerContactTest : public PlayerEnemyBotTest,
                          public ::testing::WithParamInterface<ContactCase> {};

TEST_P(PlayerContactTest, FollowsTheContactRules) {
    const ContactCase& c = GetParam();
    auto* bot = Spawn<PlayerBot>("fighter_0", Vec3(0));
    Frames(1);
    ASSERT_EQ(bot->gameObject().tag, "BotIdle");
    Haptics();
    if (c.stopDetect)
        bot->StopDetect();
    // No frame runs between the contacts or before the checks, so the whole reaction has to happen
    // inside the handler.
    for (const auto& tag : c.contacts)
        bot->OnTriggerEnter(Toucher(tag));
    EXPECT_EQ(bot->isAddToList, c.isAddToList);
    EXPECT_EQ(bot->isRemoveToList, c.isRemoveToList);
    EXPECT_EQ(bot->gameObject().tag, c.tag);
    EXPECT_EQ(Skin(*bot), c.material);
    EXPECT_EQ(Trigger(*bot), c.trigger);
    EXPECT_EQ(Haptics(), c.haptics);
    EXPECT_TRUE(ColliderOn(*bot)) << "a trap death leaves the collider on";
    EXPECT_FALSE(Ragdoll(*bot));
}

// The order of contacts matters: Trap then BotPlayer ends with the tag BotPlayer and the trigger
// Run but keeps the BotDead material, while the reverse order ends as BotDeath. In the detached
// case both flags are true although no contact took effect, so the flags alone don't prove that a
// bot joined or died. Case names become test names and must be unique, with only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PlayerContactTest,
                         ::testing::Values(ContactCase{"RecruitJoinsOnce",
                                                       false,
                                                       {"BotPlayer", "BotPlayer"},
                                                       true,
                                                       false,
                                                       "BotPlayer",
                                                       "BotBlue",
                                                       "Run",
                                                       {"LightImpact"}},
                                           ContactCase{"MemberDiesOnceOnTraps",
                                                       false,
                                                       {"BotPlayer", "Trap", "Trap"},
                                                       true,
                                                       true,
                                                       "BotDeath",
                                                       "BotDead",
                                                       "Death",
                                                       {"LightImpact", "MediumImpact"}},
                                           ContactCase{"DeadRecruitStillJoinsKeepingItsLook",
                                                       false,
                                                       {"Trap", "BotPlayer"},
                                                       true,
                                                       true,
                                                       "BotPlayer",
                                                       "BotDead",
                                                       "Run",
                                                       {"MediumImpact", "LightImpact"}},
                                           ContactCase{"DetachedIgnoresMembersAndTraps",
                                                       true,
                                                       {"BotPlayer", "Trap"},
                                                       true,
                                                       true,
                                                       "BotIdle",
                                                       "BotBlue",
                                                       "",
                                                       {}},
                                           ContactCase{
                                               "OtherTagsDoNothing",
                                               false,
                                               {"Untagged", "BotEnemy", "BotDeath", "Caesar"},
                                               false,
                                               false,
                                               "BotIdle",
                                               "BotBlue",
                                               "",
                                               {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerEnemyBotTest, StartingMemberJoinsWithoutRun) {
    auto* bot = Spawn<PlayerBot>("fighter_0", Vec3(0));
    // Set before the first frame, since joining happens during that frame. Unlike a recruit, a
    // starting bot gets no Run trigger, yet it asks for the same haptic.
    bot->isStartBot = true;
    Frames(1);
    EXPECT_TRUE(bot->isAddToList);
    EXPECT_EQ(bot->gameObject().tag, "BotPlayer");
    EXPECT_EQ(Trigger(*bot), "");
    EXPECT_EQ(Haptics(), (std::vector<std::string>{"LightImpact"}));
}

TEST_F(PlayerEnemyBotTest, TemplateCollidersMakeTheContactsHappen) {
    // The four objects start 10 or more units apart, so the first frame brings no contact; the
    // assertion after it confirms this for the recruit.
    auto* member = Spawn<PlayerBot>("fighter_0", Vec3(10, 0, 0));
    member->isStartBot = true;
    auto* recruit = Spawn<PlayerBot>("fighter_0", Vec3(0));
    auto* enemy = Spawn<EnemyBot>("enemy_fighter_0", Vec3(0, 0, 20));
    GameObject* trap = e.scene.CreateObject("Trap");
    trap->tag = "Trap";
    trap->transform().SetLocalPosition(Vec3(-10, 0, 0));
    trap->AddComponent<BoxCollider>()->isTrigger = true;
    Frames(1);
    ASSERT_FALSE(recruit->isAddToList);

    // Only 0.6 units from the recruit, close enough for the two template colliders to overlap in
    // the next frame.
    member->transform().SetPosition(Vec3(0.6f, 0, 0));
    Frames(1);
    EXPECT_TRUE(recruit->isAddToList);
    EXPECT_EQ(recruit->gameObject().tag, "BotPlayer");

    // Takes the recruit onto the trap and 10 units away from the member, so the trap alone causes
    // the change.
    recruit->transform().SetPosition(Vec3(-10, 0, 0));
    Frames(1);
    EXPECT_EQ(recruit->gameObject().tag, "BotDeath");

    // Again 0.6 units short of the target: the enemy stands at z = 20.
    member->transform().SetPosition(Vec3(0, 0, 19.4f));
    Frames(1);
    EXPECT_TRUE(enemy->isFight);
    EXPECT_FALSE(ColliderOn(*member));
}

// ---- runner duels -------------------------------------------------------------------------

struct DuelCase {
    const char* name;
    const char* player;  // bot templates; the file number is the merge level
    const char* enemy;
    std::string haptic;
    // Both flags set means a draw.
    bool playerOut;  // knocked out: ragdoll, pushed, enemy's first material
    bool enemyOut;
};
void PrintTo(const DuelCase& c, std::ostream* os) {
    *os << c.name;
}

class DuelTest : public PlayerEnemyBotTest, public ::testing::WithParamInterface<DuelCase> {};

TEST_P(DuelTest, MergeLevelsDecideWhoIsKnockedOut) {
    const DuelCase& c = GetParam();
    auto* enemy = Spawn<EnemyBot>(c.enemy, Vec3(0));
    // Three units behind the enemy on the z axis, so once they face each other the enemy looks
    // along -z and the player along +z.
    auto* player = Spawn<PlayerBot>(c.player, Vec3(0, 0, -3));
    Frames(1);
    Haptics();

    enemy->OnTriggerEnter(*player->gameObject().GetComponent<Collider>());
    EXPECT_TRUE(enemy->isFight);
    EXPECT_FALSE(ColliderOn(*player));
    EXPECT_FALSE(ColliderOn(*enemy));
    EXPECT_EQ(Trigger(*enemy), "Fight");
    EXPECT_EQ(Trigger(*player), "Fight");

    // The outcome plays one haptic; physics has not stepped since, so pushes are still exact.
    std::vector<std::string> played;
    // Stops in the frame the haptic is asked for, which marks the outcome. The limit of 20 frames
    // is 2.5 seconds; if nothing plays by then, the list stays empty and the assertion fails.
    for (int i = 0; i < 20 && played.empty(); ++i) {
        Frames(1);
        played = Haptics();
    }
    ASSERT_EQ(played, (std::vector<std::string>{c.haptic}));
    EXPECT_EQ(enemy->transform().position().y, EnemyBot::kDuelRise);
    EXPECT_EQ(player->transform().position().y, EnemyBot::kDuelRise);
    EXPECT_NEAR(enemy->transform().forward().z, -1, 1e-5f) << "the bots face each other";
    EXPECT_NEAR(player->transform().forward().z, 1, 1e-5f);

    // Both losers take this material from the enemy's list, whichever side they are on.
    const std::string dead = enemy->botsMaterial[0].name;
    EXPECT_EQ(Ragdoll(*player), c.playerOut);
    EXPECT_EQ(Ragdoll(*enemy), c.enemyOut);
    EXPECT_EQ(Skin(*player), c.playerOut ? dead : "BotBlue");
    EXPECT_EQ(Skin(*enemy), c.enemyOut ? dead : "BotRed");
    // Winners get the punch effect; a draw has no winner but both get one.
    const bool draw = c.playerOut && c.enemyOut;
    EXPECT_EQ(Punches(*player), !c.playerOut || draw ? 1 : 0);
    EXPECT_EQ(Punches(*enemy), !c.enemyOut || draw ? 1 : 0);
    // Each loser flies off along the other bot's forward at 200 units per second.
    if (c.playerOut)
        EXPECT_NEAR(glm::length(player->rbParts[0]->velocity() - Vec3(0, 0, -200)), 0, 1e-3f);
    else
        EXPECT_EQ(player->rbParts[0]->velocity(), Vec3(0));
    // The player faces +z, so a beaten enemy flies towards +z and a beaten player towards -z. A
    // winner's body must not move at all.
    EXPECT_EQ(enemy->rbParts[0]->velocity(), c.enemyOut ? Vec3(0, 0, 200) : Vec3(0));
    // Only a winning player gets its collider back and runs on. The enemy's collider stays off and
    // its last trigger stays Fight, even when it wins.
    EXPECT_EQ(ColliderOn(*player), !c.playerOut);
    EXPECT_FALSE(ColliderOn(*enemy));
    EXPECT_EQ(Trigger(*player), c.playerOut ? "Fight" : "Run");
    EXPECT_EQ(Trigger(*enemy), "Fight");
}

// Levels compared: 2 against 1, 0 against 1, 3 against 3. The draw pairs a shooter with a fighter,
// so equal levels draw even between different kinds of bot. It plays the same haptic as a player
// win.
INSTANTIATE_TEST_SUITE_P(Cases, DuelTest,
                         ::testing::Values(DuelCase{"PlayerWins", "fighter_2", "enemy_fighter_1",
                                                    "LightImpact", false, true},
                                           DuelCase{"EnemyWins", "fighter_0", "enemy_fighter_1",
                                                    "MediumImpact", true, false},
                                           DuelCase{"DrawKnocksOutBoth", "shooter_3",
                                                    "enemy_fighter_3", "LightImpact", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerEnemyBotTest, EnemyDuelsOnlyOnceAndOnlyOnTheTrack) {
    auto* runner = Spawn<EnemyBot>("enemy_fighter_0", Vec3(0));
    auto* onGrid = Spawn<EnemyBot>("enemy_shooter_0", Vec3(10, 0, 0));
    onGrid->isBotRunner = false;
    auto* first = Spawn<PlayerBot>("fighter_0", Vec3(0, 0, -3));
    auto* second = Spawn<PlayerBot>("fighter_1", Vec3(0, 0, 3));
    Frames(1);

    // Three contacts that must not start a duel: an enemy that is not a runner meets a player bot,
    // a runner meets another enemy, and a runner meets a plain collider that merely carries the
    // player tag.
    onGrid->OnTriggerEnter(*first->gameObject().GetComponent<Collider>());
    runner->OnTriggerEnter(*onGrid->gameObject().GetComponent<Collider>());
    runner->OnTriggerEnter(Toucher("BotPlayer"));
    EXPECT_FALSE(onGrid->isFight);
    EXPECT_FALSE(runner->isFight) << "only a player bot starts a duel, whatever the tag";
    EXPECT_TRUE(ColliderOn(*first));

    runner->OnTriggerEnter(*first->gameObject().GetComponent<Collider>());
    // The runner is already fighting, so the second player bot must keep its collider, its empty
    // trigger and, over the next 1.25 seconds, its exact position.
    runner->OnTriggerEnter(*second->gameObject().GetComponent<Collider>());
    EXPECT_TRUE(runner->isFight);
    EXPECT_FALSE(ColliderOn(*first));
    EXPECT_TRUE(ColliderOn(*second));
    EXPECT_EQ(Trigger(*second), "");
    Frames(10);
    EXPECT_EQ(second->transform().position(), Vec3(0, 0, 3));
    EXPECT_EQ(first->transform().position().y, EnemyBot::kDuelRise);
}

TEST_F(PlayerEnemyBotTest, DuelWithAVanishedPlayerBotDecidesNothing) {
    auto* enemy = Spawn<EnemyBot>("enemy_fighter_0", Vec3(0));
    auto* player = Spawn<PlayerBot>("fighter_0", Vec3(0, 0, -3));
    Frames(1);
    enemy->OnTriggerEnter(*player->gameObject().GetComponent<Collider>());
    // The duel has begun but is not decided. The enemy must notice that its opponent is gone
    // before it plays an outcome; 10 frames are more than the 8 in which the crowd test sees its
    // duels decided.
    e.scene.Destroy(&player->gameObject());
    Haptics();
    Frames(10);
    EXPECT_EQ(Haptics(), std::vector<std::string>{});
    EXPECT_FALSE(Ragdoll(*enemy));
}

// ---- with a real crowd ----------------------------------------------------------------------

TEST_F(PlayerEnemyBotTest, CrowdGrowsWithRecruitsAndShrinksWithLosses) {
    GameObject* level = e.scene.CreateObject("Level");
    // The nesting matters: bots in the crowd hang under the container, which moves with the
    // runner, while bots that drop out are expected directly under the level and so stay behind.
    GameObject* runner = e.scene.CreateObject("Runner", &level->transform());
    GameObject* container = e.scene.CreateObject("Crowd", &runner->transform());
    GameObject* center = e.scene.CreateObject("Center", &container->transform());
    auto* crowd = runner->AddComponent<BotsController>();
    crowd->botsCountObj = container;
    crowd->centerCircle = center;
    crowd->distanceToBot = 1;
    crowd->degreeCircle = 137.5f;
    // Checked before any frame has run: adding the component is enough for the manager to know the
    // crowd. The bots spawned below rely on that to join.
    ASSERT_EQ(GameManager::Instance()->_BotsController.get(), crowd);
    const auto size = [&] { return crowd->mainListBotsCount.size(); };

    auto* member = Spawn<PlayerBot>("fighter_1", Vec3(0, 0, 50));
    member->isStartBot = true;
    auto* recruit = Spawn<PlayerBot>("fighter_1", Vec3(0, 0, 60));
    Frames(1);
    ASSERT_EQ(size(), 1u);
    EXPECT_EQ(member->transform().parent(), &container->transform());

    // The same contact twice, with no frame between, must add the recruit once and move it under
    // the container at once.
    recruit->OnTriggerEnter(*member->gameObject().GetComponent<Collider>());
    recruit->OnTriggerEnter(*member->gameObject().GetComponent<Collider>());
    EXPECT_EQ(size(), 2u) << "added once";
    EXPECT_EQ(recruit->transform().parent(), &container->transform());

    // A duel of equal levels knocks out the player bot: the crowd shrinks by one.
    auto* equal = Spawn<EnemyBot>("enemy_fighter_1", Vec3(0, 0, 100));
    Frames(1);
    equal->OnTriggerEnter(*recruit->gameObject().GetComponent<Collider>());
    Frames(8);
    EXPECT_EQ(size(), 1u);
    EXPECT_EQ(recruit->transform().parent(), &level->transform());

    // A duel the player bot wins leaves the crowd as it was and brings the winner back.
    auto* weaker = Spawn<EnemyBot>("enemy_fighter_0", Vec3(0, 0, 200));
    // One frame for the new enemy to start before it is touched. Level 1 against level 0 then
    // makes the member win.
    Frames(1);
    weaker->OnTriggerEnter(*member->gameObject().GetComponent<Collider>());
    Frames(8);
    EXPECT_EQ(size(), 1u);
    EXPECT_EQ(member->transform().parent(), &container->transform());
    EXPECT_TRUE(ColliderOn(*member));
    // Half a second more, because the winner rejoins while still raised from the duel and needs
    // time to come down.
    Frames(4);
    EXPECT_NEAR(member->transform().localPosition().y, 0, 1e-5f) << "back down in its slot";

    // Death on a trap leaves the bot behind, out of the crowd.
    member->OnTriggerEnter(Toucher("Trap"));
    // No frame has run since the contact, so the crowd must drop the bot inside the handler
    // itself.
    EXPECT_EQ(size(), 0u);
    EXPECT_EQ(member->transform().parent(), &level->transform());
}

}  // namespace
}  // namespace cf
