// The world's answers to play: shakes, hit sparks, kill bursts, the flash and the fireworks,
// on the shipped scene and art, none of them changing how a seeded game plays.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "AutoplayRun.h"
#include "GameHarness.h"
#include "bots/Bot.h"
#include "bots/PlayerBot.h"
#include "core/GameUI.h"
#include "persistence/GameData.h"
#include "platform/ArtCatalog.h"
#include "platform/Camera.h"
#include "platform/CameraShaker.h"
#include "platform/Math3D.h"
#include "platform/ParticleBursts.h"
#include "platform/Random.h"
#include "platform/Screen.h"
#include "platform/SkinnedMeshRenderer.h"
#include "platform/physics/Collider.h"
#include "platform/physics/SphereCollider.h"
#include "presentation/GameCamera.h"
#include "presentation/WorldFeel.h"
#include "runner/Trap.h"

namespace cf {
namespace {

using Json = nlohmann::ordered_json;

class WorldFeelTest : public test::GameHarness {
  public:
    // The cases of a table act through these.
    using test::GameHarness::Run;
    void SetUp() override { Start(); }
    // The first level template: the one with a breakable wall.
    void Start() {
        game.reset();
        std::filesystem::remove_all(dir.str());
        std::filesystem::create_directories(dir / "data");
        std::ofstream(dir / "data/USER_DATA.json")
            << Json{{"level", 1},    {"attempt", 1},      {"money", 0},
                    {"sound", true}, {"vibration", true}, {"levelNumPrefab", 0}}
                   .dump();
        game = Boot();
        Run(*game, "frames 2");
        shaker = CameraShaker::Instance();
        ASSERT_NE(shaker, nullptr);
    }
    Engine& e() { return game->engine(); }
    // A bot of the player's, in the crowd or waiting to join it, that no trap has taken yet.
    PlayerBot* Runner() {
        for (PlayerBot* b : e().scene.FindAll<PlayerBot>())
            if (!b->isRemoveToList && !b->partBody.empty())
                return b;
        return nullptr;
    }
    // Something tagged as the world knows it, to touch a trigger with.
    Collider& Toucher(const std::string& tag) {
        GameObject* o = e().scene.CreateObject("Toucher " + tag);
        o->tag = tag;
        // Far below the level, so nothing else ever touches it.
        o->transform().SetLocalPosition(Vec3(0, -1000, 0));
        return *o->AddComponent<SphereCollider>();
    }
    const ParticleBursts::Burst* LastBurst() {
        const auto& live = e().bursts.live();
        return live.empty() ? nullptr : &live.back();
    }

    std::unique_ptr<Game> game;
    CameraShaker* shaker = nullptr;
};

struct ShakeCase {
    const char* moment;
    bool shakes;  // asked for with motion on; with reduced motion none ever is
    std::function<void(WorldFeelTest&)> act;
};

TEST_F(WorldFeelTest, EachMomentAsksForItsShakeOneAtATimeAndNoneUnderReducedMotion) {
    const auto trapKill = [](WorldFeelTest& t) {
        PlayerBot* bot = t.Runner();
        ASSERT_NE(bot, nullptr);
        bot->OnTriggerEnter(t.Toucher(GameData::Trap));
        EXPECT_TRUE(bot->isRemoveToList);
    };
    const auto hit = [](int damage) {
        return [damage](WorldFeelTest& t) {
            PlayerBot* bot = t.Runner();
            ASSERT_NE(bot, nullptr);
            bot->TakeDamage(damage);
        };
    };
    const std::vector<ShakeCase> cases{
        {"a trap kill", true, trapKill},
        {"a wall break", true,
         [](WorldFeelTest& t) {
             Trap* wall = nullptr;
             for (Trap* trap : t.e().scene.FindAll<Trap>())
                 if (trap->isWallCrash && !trap->isCrash && !wall)
                     wall = trap;
             ASSERT_NE(wall, nullptr) << "the first level has a breakable wall";
             wall->OnTriggerEnter(t.Toucher(GameData::BotPlayer));
             EXPECT_TRUE(wall->isCrash);
         }},
        // The shipped table counts 16 damage (a third merge level's blow) and more as heavy.
        {"a heavy battle hit", true, hit(16)},
        {"Thor's lightning", true, hit(30)},
        {"a light battle hit", false, hit(8)},
        {"a moment the table has no shake for", false,
         [](WorldFeelTest&) { EXPECT_FALSE(WorldFeel::Shake("coin")); }},
        {"a trap kill while a shake runs", false,
         [trapKill](WorldFeelTest& t) {
             t.shaker->ShakeOnce(0.1f, 1, 0, 1);
             trapKill(t);
             EXPECT_EQ(t.shaker->activeShakes(), 1) << "only the one already running";
             t.shaker->Clear();
         }},
        {"a trap kill just after a shake ended", false,
         [trapKill](WorldFeelTest& t) {
             t.shaker->ShakeOnce(0.1f, 1, 0, 0.05f);
             t.Run(*t.game, "frames 6");  // ended, and under the table's cool-down since
             ASSERT_EQ(t.shaker->activeShakes(), 0);
             trapKill(t);
         }},
    };
    for (const bool reduce : {false, true}) {
        GameCamera::ReduceMotion(reduce);
        for (const ShakeCase& c : cases) {
            shaker->Clear();
            Run(*game, "frames 30");  // longer than the cool-down
            c.act(*this);
            const bool asked = shaker->activeShakes() > 0;
            EXPECT_EQ(asked, c.shakes && !reduce) << c.moment << (reduce ? ", reduced motion" : "");
        }
    }
}

TEST_F(WorldFeelTest, AHitSparksAtTheChestAndADeathOnATrapBurstsThere) {
    PlayerBot* bot = Runner();
    ASSERT_NE(bot, nullptr);
    const Vec3 feet = bot->transform().position();
    const size_t before = e().bursts.emitted();
    bot->TakeDamage(4);
    ASSERT_EQ(e().bursts.emitted(), before + 1);
    ASSERT_NE(LastBurst(), nullptr);
    EXPECT_EQ(LastBurst()->kind, "Spark");
    EXPECT_EQ(LastBurst()->position, feet + Vec3(0, WorldFeel::kChest, 0));
    EXPECT_EQ(LastBurst()->start, e().time.clock) << "at once";

    bot->OnTriggerEnter(Toucher(GameData::Trap));
    ASSERT_EQ(e().bursts.emitted(), before + 2);
    EXPECT_EQ(LastBurst()->kind, "Kill");
    // Look alone: nothing of it is an object of the scene.
    for (const auto& o : e().scene.objects())
        EXPECT_EQ(o->name.find("Spark"), std::string::npos);
    // An ended burst makes way for the next.
    Run(*game, "frames 90");
    bot->TakeDamage(4);
    EXPECT_EQ(e().bursts.live().size(), 1u);
}

TEST_F(WorldFeelTest, AHitFlashesTheFigureRedUnlessMotionIsReduced) {
    for (const bool reduce : {false, true}) {
        GameCamera::ReduceMotion(reduce);
        PlayerBot* bot = Runner();
        ASSERT_NE(bot, nullptr);
        ASSERT_FALSE(bot->partBody.empty());
        auto* skin = bot->partBody.front()->GetComponent<SkinnedMeshRenderer>();
        ASSERT_NE(skin, nullptr);
        skin->SetColor(Color{1, 1, 1, 1});
        bot->LightingBotColor();
        Run(*game, "frames 12");
        const Color c = skin->material().color;
        if (reduce)
            EXPECT_EQ(c.g, 1.0f) << "no flash";
        else
            EXPECT_LT(c.g, 0.8f) << "reddening";
        Run(*game, "frames 60");
    }
}

// Shakes, sparks and fireworks use generators of their own: the game's shared random numbers
// go on the same as without them.
TEST_F(WorldFeelTest, NoneOfItDrawsFromTheGamesRandomNumbers) {
    std::vector<float> draws;
    for (const bool feel : {false, true}) {
        Start();
        if (feel) {
            PlayerBot* bot = Runner();
            ASSERT_NE(bot, nullptr);
            bot->TakeDamage(30);
            ASSERT_GT(CameraShaker::Instance()->activeShakes(), 0);
            Run(*game, "call AudioManager Fireworks\ncall GameCamera ShakerCamera 1 2 0.1 0.1");
        }
        draws.push_back(Random::value());
    }
    EXPECT_EQ(draws[0], draws[1]);
}

// The catalogue's shakes and particle sizes: a bad entry is named by its JSON Pointer and the
// rest of the catalogue kept, a bad value left at its default.
TEST(WorldFeelDataTest, ABadShakeOrParticleEntryIsNamedAndTheRestKept) {
    struct Bad {
        const char* json;
        const char* pointer;
    };
    const Bad cases[] = {
        {R"({"shakes": {"moments": {"trap_kill": [0.5, 9, 0.04]}}})", "/shakes/moments/trap_kill"},
        {R"({"shakes": {"moments": {"trap_kill": [-1, 9, 0.04, 0.3]}}})",
         "/shakes/moments/trap_kill"},
        {R"({"shakes": {"cooldown": "soon"}})", "/shakes/cooldown"},
        {R"({"shakes": {"heavyHit": 0}})", "/shakes/heavyHit"},
        {R"({"shakes": {"heavyHit": 2.5}})", "/shakes/heavyHit"},
        {R"({"shakes": {"later": 1}})", "/shakes/later"},
        {R"({"shakes": []})", "/shakes"},
        {R"({"particles": [{"match": "Spark", "count": 8, "color": [1, 1, 1, 1], "size": 0}]})",
         "/particles/0/size"},
        {R"({"particles": [{"match": "Coin", "count": 8, "color": [1, 1, 1, 1], "lift": "up"}]})",
         "/particles/0/lift"},
    };
    for (const Bad& c : cases) {
        std::vector<ArtCatalog::Problem> problems;
        const ArtCatalog art = ArtCatalog::FromJson(Json::parse(c.json), problems);
        bool named = false;
        for (const auto& [pointer, message] : problems)
            named = named || pointer == c.pointer;
        EXPECT_TRUE(named) << c.json;
        EXPECT_TRUE(art.shakes().moments.empty()) << c.json;
        EXPECT_EQ(art.shakes().cooldown, 0.3f) << c.json;
        for (const ArtCatalog::Particles& p : art.particles()) {
            EXPECT_EQ(p.size, 1.0f) << c.json;
            EXPECT_EQ(p.lift, 0.0f) << c.json;
        }
    }
    std::vector<ArtCatalog::Problem> problems;
    const ArtCatalog good =
        ArtCatalog::FromJson(Json::parse(R"({"shakes": {"cooldown": 0.5, "heavyHit": 12,
                                   "moments": {"wall_break": [1, 10, 0.05, 0.45]}},
                        "particles": [{"match": "Coin", "count": 8, "color": [2, 1.5, 0.3, 1],
                                       "size": 1.5, "lift": 1.1}]})"),
                             problems);
    EXPECT_EQ(good.shakes().cooldown, 0.5f);
    EXPECT_EQ(good.shakes().heavyHit, 12);
    ASSERT_EQ(good.shakes().moments.count("wall_break"), 1u);
    EXPECT_EQ(good.shakes().moments.at("wall_break").fadeOut, 0.45f);
    ASSERT_EQ(good.particles().size(), 1u);
    EXPECT_EQ(good.particles()[0].size, 1.5f);
    EXPECT_EQ(good.particles()[0].lift, 1.1f);
    for (const auto& [pointer, message] : problems)
        EXPECT_EQ(pointer.rfind("/shakes", 0), std::string::npos) << pointer << ": " << message;
    for (const auto& [pointer, message] : problems)
        EXPECT_EQ(pointer.rfind("/particles", 0), std::string::npos) << pointer << ": " << message;
}

// Whether a point shows in the camera's picture on the phone the game runs on, below the
// HUD's top bar (and the notch above it).
bool InPhoneViewBelowTheBar(const Camera& camera, const Vec3& p) {
    const Transform& t = camera.transform();
    const Vec3 local = glm::inverse(t.rotation()) * (p - t.position());
    const Vec3 at = camera.WorldToScreenPoint(p);
    const float fromTop = 1 - at.y / static_cast<float>(camera.pixelHeight());
    const GameUI* ui = GameUI::Instance();
    return local.z > 0 && ui && fromTop > ui->TopBarBottom() && fromTop < 1 && at.x > 0 &&
           at.x < static_cast<float>(camera.pixelWidth());
}

// The agent wins the first level: each battle hit sparks on its frame, and the fireworks' sound
// comes with shells bursting in the sky the camera shows, above the grid.
TEST(WorldFeelPlayTest, BattleHitsSparkAndTheVictorysFireworksFillTheSky) {
    test::TempDir dir;
    // A notched phone held upright, where the sky is thinnest under the HUD's bar.
    const GameOptions o = test::OptionsOnScreen(dir.str(), 390, 844, Screen::Insets{0, 47, 0, 34});
    AutoplayOptions ap;
    ap.seed = 7;
    ap.levels = 1;
    int hits = 0, sparks = 0, volleys = 0, shells = 0, shellsSeen = 0, mostShakes = 0;
    size_t seen = 0;
    ap.beforeFrame = [&](Game& g) {
        Engine& e = g.engine();
        e.trace.KeepInMemory(true);
        int heardHits = 0;
        bool fireworks = false;
        for (const std::string& line : e.trace.lines()) {
            const Json j = Json::parse(line);
            if (j["type"] != "sound")
                continue;
            const std::string name = j.value("name", "");
            heardHits += name == "hit" ? 1 : 0;
            fireworks = fireworks || name.rfind("fireworks_", 0) == 0;
        }
        e.trace.ClearMemory();
        int newSparks = 0;
        std::vector<const ParticleBursts::Burst*> newShells;
        const auto& live = e.bursts.live();
        const size_t fresh = e.bursts.emitted() - seen;
        for (size_t i = live.size() - std::min(fresh, live.size()); i < live.size(); ++i) {
            newSparks += live[i].kind == "Spark" ? 1 : 0;
            if (live[i].kind.rfind("Firework", 0) == 0)
                newShells.push_back(&live[i]);
        }
        seen = e.bursts.emitted();
        hits += heardHits;
        sparks += newSparks;
        // A hit whose sound a full voice limit held back still sparks.
        EXPECT_GE(newSparks, heardHits) << "frame " << e.time.frame;
        EXPECT_EQ(!newShells.empty(), fireworks) << "frame " << e.time.frame;
        if (fireworks) {
            ++volleys;
            const Camera* camera = Camera::main();
            ASSERT_NE(camera, nullptr);
            for (const ParticleBursts::Burst* b : newShells) {
                ++shells;
                shellsSeen += InPhoneViewBelowTheBar(*camera, b->position) ? 1 : 0;
                const Transform& eye = camera->transform();
                const Vec3 local = glm::inverse(eye.rotation()) * (b->position - eye.position());
                EXPECT_GT(local.y, 0) << "in the upper half of the picture";
                EXPECT_GT(glm::length(b->position - eye.position()), 20) << "far off in the sky";
            }
        }
        if (CameraShaker* s = CameraShaker::Instance())
            mostShakes = std::max(mostShakes, s->activeShakes());
    };
    const AutoplayResult result = RunAutoplay(o, ap, nullptr);
    ASSERT_TRUE(result.errors.empty()) << result.errors.front();
    ASSERT_EQ(result.runs.size(), 1u);
    EXPECT_EQ(result.runs[0].outcome, "won");
    EXPECT_GT(hits, 0);
    EXPECT_GE(sparks, hits);
    EXPECT_EQ(volleys, 1);
    EXPECT_GE(shells, 5);
    EXPECT_EQ(shellsSeen, shells);
    EXPECT_LE(mostShakes, 1) << "never a storm of shakes";
}

}  // namespace
}  // namespace cf
