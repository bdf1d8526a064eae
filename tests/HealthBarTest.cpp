/*
 * Spawns a shipped fighter bot in front of a main camera and checks the health bar that comes with
 * it. Calls on the bar change its health count, level label and icons at once, while the drawn
 * fill eases towards the count only over frames in which the bar is shown, so the tests pair each
 * call with e.Frame. The later tests reuse the same engine for effects that end themselves; there
 * a Ref that has turned false shows that its object is gone.
 */
#include <gtest/gtest.h>

#include "AssetFolders.h"

#include <string>
#include <vector>

#include "bots/Bot.h"
#include "bots/HealthBar.h"
#include "bots/TimeDestructionEffect.h"
#include "content/ComponentCatalog.h"
#include "content/ContentLoader.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Math3D.h"

namespace cf {
namespace {

// A bot's bar from the game's own template, seen by a main camera.
class HealthBarTest : public ::testing::Test {
  protected:
    // The camera joins the scene before the bot, so it is there whenever the bar looks for one,
    // and the closing frame gives the spawned components an update before a test body runs.
    HealthBarTest() {
        e.log.SetEcho(false);
        test::LoadShippedAssets(e);
        GameObject* cam = test::AddMainCamera(e);
        cam->transform().SetLocalPosition(Vec3(6, 12.4f, -10));
        camera = cam->AddComponent<Camera>();
        GameObject* bot = e.scene.Spawn(*e.templates.Find("templates/bots/fighter_0.json"), Vec3(0),
                                        math::Identity());
        bar = bot->GetComponent<Bot>()->healthBar.get();
        e.Frame(0.1);
    }
    // Reads the icon's own flag, so the answer holds while the bar itself is still hidden.
    static bool Shown(const Ref<Image>& i) { return i->gameObject().activeSelf(); }

    Engine e;
    Camera* camera = nullptr;
    HealthBar* bar = nullptr;
};

TEST_F(HealthBarTest, IsHiddenFromCreationAndKnowsTheCamera) {
    EXPECT_FALSE(bar->gameObject().activeSelf());
    EXPECT_EQ(bar->cam.get(), camera);
}

struct SetCase {
    const char* name;
    TypeBot type;
    bool meleeShown;  // starting from both icons shown
    bool rangedShown;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in SetCase's namespace;
// without it a failing case prints as raw bytes.
void PrintTo(const SetCase& c, std::ostream* os) {
    *os << c.name;
}

class HealthBarSetTest : public HealthBarTest, public ::testing::WithParamInterface<SetCase> {};

TEST_P(HealthBarSetTest, ShowsLevelHealthAndTypeIcon) {
    // Both icons go on first, so a known type has to hide the other one: Shoot turns off icon 0
    // and keeps icon 1. A type outside the two leaves both as they were.
    for (const auto& icon : bar->typeImage)
        icon->gameObject().SetActive(true);
    bar->SetHealth(10, 3, GetParam().type);
    EXPECT_EQ(bar->textNumLvl->text(), "3");
    EXPECT_EQ(bar->currentFill, 10);
    EXPECT_EQ(bar->maxHealth, 10);
    EXPECT_EQ(Shown(bar->typeImage[0]), GetParam().meleeShown);
    EXPECT_EQ(Shown(bar->typeImage[1]), GetParam().rangedShown);
}

INSTANTIATE_TEST_SUITE_P(Cases, HealthBarSetTest,
                         ::testing::Values(SetCase{"Ranged", TypeBot::Shoot, false, true},
                                           SetCase{"Melee", TypeBot::Fight, true, false},
                                           SetCase{"UnknownLeavesIcons", static_cast<TypeBot>(7),
                                                   true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HealthBarTest, ShownFillEasesTowardsTheTrueHealth) {
    bar->SetHealth(8, 1, TypeBot::Fight);
    bar->fillImage->fillAmount = 0;
    e.Frame(0.1);
    EXPECT_EQ(bar->fillImage->fillAmount, 0) << "a hidden bar does not move";
    bar->gameObject().SetActive(true);
    e.Frame(0.1);  // half the way at 0.1 s x 5
    EXPECT_NEAR(bar->fillImage->fillAmount, 0.5f, 1e-6f);
    bar->Damage(4);
    e.Frame(0.1);
    EXPECT_NEAR(bar->fillImage->fillAmount, 0.5f, 1e-6f) << "already at half of 8";
    e.Frame(0.5);  // a long frame eases the whole way, never past it
    // The count is 4 here, so a hit of 8 stops at 0. The easing factor 0.4 x 5 = 2 has to be
    // capped at 1: uncapped, the fill would go from 0.5 to 0.5 - 2 x 0.5 = -0.5.
    bar->Damage(8);
    e.Frame(0.4);
    EXPECT_NEAR(bar->fillImage->fillAmount, 0, 1e-6f);
}

TEST_F(HealthBarTest, WithoutHealthTheFillEmptiesInsteadOfBreaking) {
    // With a maximum of 0 the fraction would be 0 / 0, which is NaN in floating point and would
    // stick in the fill.
    bar->SetHealth(0, 1, TypeBot::Fight);
    bar->gameObject().SetActive(true);
    e.Frame(0.5);
    EXPECT_EQ(bar->fillImage->fillAmount, 0);
}

TEST_F(HealthBarTest, ShownBarTiltsTowardsTheCameraAboutXOnly) {
    bar->gameObject().SetActive(true);
    e.Frame(0.1);
    const Vec3 f = bar->transform().forward();
    // The camera stands at (6, 12.4, -10) and the bar at height 2.4, so the direction is about (0,
    // 0.707, -0.707); the camera's sideways 6 must leave no trace.
    const Vec3 towards = glm::normalize(Vec3(0, 10, -10));  // camera minus bar, x dropped
    EXPECT_NEAR(f.x, 0, 1e-5f);
    EXPECT_NEAR(f.y, towards.y, 1e-5f);
    EXPECT_NEAR(f.z, towards.z, 1e-5f);
}

TEST_F(HealthBarTest, DamageStopsAtZero) {
    struct Case {
        int health;
        std::vector<int> hits;
        float left;
    };
    for (const Case& c : {Case{8, {5, 5}, 0}, Case{8, {5}, 3}, Case{8, {8}, 0}, Case{0, {1}, 0},
                          Case{10, {3, 3, 3}, 1}}) {
        // Each case starts by setting the health anew, so one bar serves them all. For 8 health,
        // hits of 5 and 5 give 3 and then 0, not -2.
        bar->SetHealth(c.health, 1, TypeBot::Fight);
        for (int h : c.hits)
            bar->Damage(h);
        EXPECT_EQ(bar->GetCountHealth(), c.left) << c.health << " health";
    }
}

TEST_F(HealthBarTest, LevelOnlyAndFullFormsPlaceTheGroups) {
    // Num is hidden first, so the call has to show it as well as move it.
    bar->Num->gameObject().SetActive(false);
    bar->ActiveNumLvlBot();
    EXPECT_EQ(Vec2(bar->Num->transform().localPosition()), Vec2(0.8f, 0));
    EXPECT_TRUE(bar->Num->gameObject().activeSelf());
    EXPECT_FALSE(bar->Fill->gameObject().activeSelf());
    bar->ActiveFill();
    EXPECT_EQ(Vec2(bar->Num->transform().localPosition()), Vec2(0, 0));
    EXPECT_TRUE(bar->Num->gameObject().activeSelf());
    EXPECT_TRUE(bar->Fill->gameObject().activeSelf());
}

TEST_F(HealthBarTest, ResetFillsTheBar) {
    bar->Damage(100);
    bar->fillImage->fillAmount = 0.2f;
    // No frame runs between the reset and the checks, so easing cannot have raised the fill from
    // 0.2: the reset itself must write it.
    bar->ResetBar();
    EXPECT_EQ(bar->currentFill, 100);
    EXPECT_EQ(bar->fillImage->fillAmount, 1);
}

// ---- effect lifetime ----------------------------------------------------------------------

class EffectLifetimeTest : public HealthBarTest, public ::testing::WithParamInterface<bool> {};

TEST_P(EffectLifetimeTest, EndsOnceThePlaybackReachesDurationLessAFifth) {
    const bool onlyHide = GetParam();
    GameObject* fx = e.scene.CreateObject("Fx");
    auto* ps = fx->AddComponent<ParticleSystem>();
    ps->duration = 1;
    ps->loop = false;
    auto* life = fx->AddComponent<TimeDestructionEffect>();
    life->isOnlyDeactivate = onlyHide;
    // In the destroying mode the object and its components go during a frame, so the loop asks
    // these Refs instead of the raw pointers, which would dangle.
    const Ref<GameObject> ref(fx);
    const Ref<ParticleSystem> psRef(ps);
    const Ref<TimeDestructionEffect> lifeRef(life);

    float time = 0;
    float timeDestroy = -1;
    int frames = 0;
    while (ref && ref->activeSelf() && frames < 100) {
        // Taken before the frame, since the particle system may not outlive it; after the loop it
        // holds the playback time at the start of the last frame.
        time = psRef->time();
        e.Frame(0.05);
        ++frames;
        if (lifeRef)
            timeDestroy = lifeRef->timeDestroy;
    }
    EXPECT_EQ(timeDestroy, 1 - 0.2f);
    EXPECT_LT(time, 0.8f) << "it was still there the frame before";
    EXPECT_GE(time + 0.05f, 0.8f - 1e-5f) << "and ended in the frame its time reached 0.8 s";
    EXPECT_LT(frames, 100);
    if (onlyHide) {
        ASSERT_TRUE(ref);
        EXPECT_FALSE(ref->activeSelf());
    } else {
        EXPECT_FALSE(ref);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, EffectLifetimeTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Hides" : "Destroys"; });

TEST_F(HealthBarTest, EffectTemplatesRemoveThemselves) {
    for (const char* name : {"punch", "money", "lightning", "smoke", "merge"}) {
        const Template* t = e.templates.Find(std::string("templates/effects/") + name + ".json");
        ASSERT_NE(t, nullptr) << name;
        const Ref<GameObject> fx(e.scene.Spawn(*t));
        // At most 200 frames of 0.05 s, so an effect has 10 s to go before it counts as stuck.
        for (int i = 0; i < 200 && fx; ++i)
            e.Frame(0.05);
        EXPECT_FALSE(fx) << name;
    }
}

TEST_F(HealthBarTest, EffectWithoutParticlesEndsAtOnce) {
    GameObject* fx = e.scene.CreateObject("Bare");
    fx->AddComponent<TimeDestructionEffect>();
    const Ref<GameObject> ref(fx);
    e.Frame(0.05);
    EXPECT_FALSE(ref);
}

}  // namespace
}  // namespace cf
