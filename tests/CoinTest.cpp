/*
 * Covers both ends of a coin's life: being touched and paid out, and being spawned in piles by a
 * station. The base fixture provides the money balance, a burst template and helpers that place
 * coins and tagged touchers. A frame lets the colliders meet, after which tests compare the
 * balance, the coin's Ref and the number of bursts. The derived fixture adds a spawner and checks
 * each coin's price, place and rotation as returned by SpawnCoins.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "content/ComponentCatalog.h"
#include "core/GameUI.h"
#include "persistence/GameData.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/Math3D.h"
#include "platform/Template.h"
#include "platform/physics/SphereCollider.h"
#include "runner/Coin.h"
#include "runner/SpawnCoin.h"

namespace cf {
namespace {

// A power of two, so 8 frames add up to exactly 0.125 s.
constexpr double kDt = 1.0 / 64;

// A profile and a HUD to pay into, coin and burst templates, and colliders to touch coins with.
class CoinTest : public ::testing::Test {
  protected:
    CoinTest() {
        e.log.SetEcho(false);
        e.storage.SetDataFolder(dir.str());
        data = e.scene.CreateObject("GameData")->AddComponent<GameData>();
        e.scene.CreateObject("Canvas")->AddComponent<GameUI>();
        fx = AddTemplate("templates/runner/test_fx.json", "Burst", Vec3(0, 0, 15));
        coinTemplate = AddTemplate("templates/runner/test_coin.json", "PileCoin", Vec3(10, 0, 0));
        track = e.scene.CreateObject("Track");
        Frames(1);
        data->userData.money = 100;
    }
    // Registers a template with a single root and no components. The registry takes ownership, and
    // the returned pointer refers to its stored copy.
    const Template* AddTemplate(const std::string& path, const std::string& name,
                                const Vec3& rotation) {
        auto t = std::make_unique<Template>();
        t->path = path;
        ObjectDesc d;
        d.name = name;
        d.rotation = rotation;
        t->roots.push_back(d);
        return &e.templates.Add(std::move(t));
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            e.Frame(kDt);
    }
    Coin* TrackCoin(const Vec3& at) {
        GameObject* o = e.scene.CreateObject("Coin", &track->transform());
        // Kept inactive while its parts are filled in, so that activation at the end starts the
        // spin with the axis, speed and visible child already set.
        o->SetActive(false);
        o->transform().SetPosition(at);
        GameObject* visible = e.scene.CreateObject("Main", &o->transform());
        o->AddComponent<SphereCollider>()->isTrigger = true;
        Coin* c = o->AddComponent<Coin>();
        c->main = visible;
        c->speedRotate = 180;
        c->axisRotate = Vec3(0, 0, 1);
        c->moneyFx = TemplateRef<GameObject>(fx);
        o->SetActive(true);
        return c;
    }
    // Touchers are not removed afterwards, so each later coin needs a place of its own. The
    // counter only keeps the object names distinct.
    void Touch(const std::string& tag, const Vec3& at) {
        GameObject* o = e.scene.CreateObject(tag + std::to_string(++toucher));
        o->tag = tag;
        o->transform().SetPosition(at);
        o->AddComponent<SphereCollider>()->isTrigger = true;
    }
    int Bursts() const {
        int n = 0;
        for (const auto& o : e.scene.objects())
            n += (o->name == "Burst" && !o->destroyRequested()) ? 1 : 0;
        return n;
    }

    test::TempDir dir;
    Engine e;
    GameData* data = nullptr;
    const Template* fx = nullptr;
    const Template* coinTemplate = nullptr;
    GameObject* track = nullptr;
    int toucher = 0;
};

// A crowd member pays 1 whatever the price, while the avatar pays the price. The first of them
// takes the coin, so later or simultaneous touches add nothing: three crowd members at once pay 1,
// not 3. A track coin at price 0 is still taken by the avatar, with a burst, though the balance
// does not change.
TEST_F(CoinTest, ACoinPaysOnceToTheFirstQualifyingToucher) {
    struct Case {
        const char* name;
        int price;
        std::vector<std::vector<std::string>> steps;  // tags touching in each physics step
        int wantPaid;
        bool wantTaken;
    };
    const std::vector<Case> cases = {
        {"three crowd members in one step", 0, {{"BotPlayer", "BotPlayer", "BotPlayer"}}, 1, true},
        {"a pile coin and a crowd member", 7, {{"BotPlayer"}, {"Caesar"}}, 1, true},
        {"a pile coin and the avatar", 7, {{"Caesar"}, {"BotPlayer"}}, 7, true},
        {"a track coin and the avatar", 0, {{"Caesar"}}, 0, true},
        {"dead bots, enemies and others", 5, {{"BotDeath", "BotEnemy"}, {"Trap"}}, 0, false},
        {"a dead bot, then a crowd member", 5, {{"BotDeath"}, {"BotPlayer"}}, 1, true},
    };
    float z = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Moves each case 20 units along, away from the touchers and the untaken coin that earlier
        // cases leave behind.
        z += 20;
        const Vec3 at(0, 0, z);
        Coin* coin = TrackCoin(at);
        coin->SetPrice(c.price);
        // Turns false once the coin is destroyed, where the raw pointer would dangle.
        const Ref<Coin> alive(coin);
        // Cases are judged by the difference, because the balance carries over from one to the
        // next.
        const int before = data->userData.money;
        const int burstsBefore = Bursts();
        for (const auto& step : c.steps) {
            for (const auto& tag : step)
                Touch(tag, at);
            Frames(1);
        }
        EXPECT_EQ(data->userData.money - before, c.wantPaid);
        EXPECT_EQ(!alive, c.wantTaken);
        EXPECT_EQ(Bursts() - burstsBefore, c.wantTaken ? 1 : 0);
    }
}

TEST_F(CoinTest, TheBurstAppearsWhereTheCoinWasUnderItsParent) {
    TrackCoin(Vec3(3, 1, 9));
    Touch("BotPlayer", Vec3(3, 1, 9));
    Frames(1);
    GameObject* burst = e.scene.FindObject("Burst");
    ASSERT_NE(burst, nullptr);
    EXPECT_EQ(burst->transform().parent(), &track->transform());
    EXPECT_EQ(burst->transform().position(), Vec3(3, 1, 9));
    // The 15 degrees come from the burst's own template, so spawning keeps the template's
    // rotation.
    EXPECT_GT(std::fabs(glm::dot(burst->transform().rotation(), math::Euler(0, 0, 15))), 0.99999f);
}

TEST_F(CoinTest, TrackCoinsSpinAboutTheirOwnAxisFromCreation) {
    Coin* coin = TrackCoin(Vec3(0, 0, 5));
    const Quat tilt = math::Euler(90, 0, 0);
    // Overwrites whatever turn the coin has made so far, so the angle is counted from the tilt.
    coin->main->transform().SetRotation(tilt);
    EXPECT_TRUE(coin->rotationCoroutine.IsRunning()) << "spinning before its first frame";
    Frames(8);
    // Undoing the tilt on the left leaves the turn in the child's own space. A spin about the
    // world's z axis would leave a different rotation here, because the tilt has moved the child's
    // z axis away from it.
    const Quat relative = glm::inverse(tilt) * coin->main->transform().rotation();
    // 8 frames of 1/64 s at 180 degrees per second make 22.5 degrees.
    const Quat want =
        glm::angleAxis(8 * static_cast<float>(kDt) * 180 * math::kDeg2Rad, Vec3(0, 0, 1));
    EXPECT_GT(std::fabs(glm::dot(relative, want)), 0.99999f);
    coin->StopRotation();
    const Quat stopped = coin->main->transform().rotation();
    Frames(4);
    EXPECT_EQ(coin->main->transform().rotation(), stopped);
    coin->StartRotation();
    Frames(2);
    EXPECT_NE(coin->main->transform().rotation(), stopped);
}

// A station's coin spawner, its template carrying a still Coin.
class CoinPileTest : public CoinTest {
  protected:
    CoinPileTest() {
        // Needed before the type lookup below, which finds Coin in the global registry.
        RegisterAllComponents();
        auto t = std::make_unique<Template>();
        t->path = "templates/runner/test_pile_coin.json";
        ObjectDesc d;
        d.name = "PileCoin";
        d.rotation = Vec3(10, 0, 0);
        ObjectDesc::ComponentDesc comp;
        comp.type = ComponentRegistry::Global().Find(std::type_index(typeid(Coin)));
        d.components.push_back(comp);
        t->roots.push_back(d);
        pileCoin = &e.templates.Add(std::move(t));
        station = e.scene.CreateObject("Station");
        station->transform().SetPosition(Vec3(5, 1, -3));
        // Turned about two axes, so that a pile laid out or rotated in the station's own space
        // would miss the expected world values.
        station->transform().SetRotation(math::Euler(0, 45, 20));
        spawner = station->AddComponent<SpawnCoin>();
        spawner->coinPrefab = TemplateRef<Coin>(pileCoin);
        spawner->gridSpace = 0.5f;
        spawner->gridZ = 3;
    }
    const Template* pileCoin = nullptr;
    GameObject* station = nullptr;
    SpawnCoin* spawner = nullptr;
};

// The price is the money divided by the count in whole numbers, so 10 for 3 coins gives 3 each and
// 2 for 4 coins gives 0. Coin k goes to column k / gridZ at height k % gridZ: with gridZ 3, coin 6
// starts column 2. A count or gridZ of zero, or a negative count, yields an empty pile.
TEST_F(CoinPileTest, PilesShareTheMoneyAndFillColumnsOfGridZ) {
    struct Case {
        int count, money, gridZ;
        int wantPrice;
        std::vector<std::pair<int, int>> wantSlots;  // (column, height) in spawn order
    };
    const std::vector<Case> cases = {
        {3, 10, 3, 3, {{0, 0}, {0, 1}, {0, 2}}},
        {0, 50, 3, 0, {}},
        {-2, 50, 3, 0, {}},
        {5, 50, 0, 0, {}},
        {4, 2, 2, 0, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
        {7, 70, 3, 10, {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0}}},
        {2, 9, 1, 4, {{0, 0}, {1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " coins for " << c.money);
        spawner->gridZ = c.gridZ;
        spawner->gridOrigin = Vec3(0);
        const size_t objectsBefore = e.scene.objects().size();
        const std::vector<Ref<Coin>> pile = spawner->SpawnCoins(c.count, c.money);
        ASSERT_EQ(pile.size(), c.wantSlots.size());
        if (c.wantSlots.empty()) {
            EXPECT_EQ(e.scene.objects().size(), objectsBefore) << "nothing spawned";
        }
        for (size_t k = 0; k < pile.size(); ++k) {
            const Coin* coin = pile[k].get();
            EXPECT_EQ(coin->priceCaesar, c.wantPrice);
            EXPECT_EQ(coin->transform().parent(), &station->transform());
            const auto [i, j] = c.wantSlots[k];
            // Columns run along world x and heights along world y, both scaled by the spacing of
            // 0.5. Column 1 at height 1 is (5.5, 1.5, -3).
            const Vec3 want =
                Vec3(5, 1, -3) + 0.5f * Vec3(static_cast<float>(i), static_cast<float>(j), 0);
            const Vec3 got = coin->transform().position();
            EXPECT_NEAR(glm::length(got - want), 0, 1e-4f) << "coin " << k;
            // The expected world rotation is neither the template's 10 degrees about x nor the
            // station's own.
            EXPECT_GT(std::fabs(glm::dot(coin->transform().rotation(), math::Euler(0, 90, 0))),
                      0.99999f);
            EXPECT_FALSE(coin->rotationCoroutine.IsRunning()) << "pile coins stand still";
        }
        // Clears the pile, and the frame below completes the removal before the next case counts
        // objects.
        for (const auto& coin : pile)
            e.scene.Destroy(&coin->gameObject());
        Frames(1);
    }
}

TEST_F(CoinPileTest, TheOriginIsCountedInSpacingsAlongTheWorldAxes) {
    // In spacings of 0.5 this is an offset of (-0.5, 0, 1), so the first coin stands at (4.5, 1,
    // -2) and the second 0.5 above it.
    spawner->gridOrigin = Vec3(-1, 0, 2);
    const auto pile = spawner->SpawnCoins(2, 4);
    ASSERT_EQ(pile.size(), 2u);
    EXPECT_NEAR(glm::length(pile[0]->transform().position() - (Vec3(5, 1, -3) + Vec3(-0.5f, 0, 1))),
                0, 1e-4f);
    EXPECT_NEAR(
        glm::length(pile[1]->transform().position() - (Vec3(5, 1, -3) + Vec3(-0.5f, 0.5f, 1))), 0,
        1e-4f);
    // A pile coin that began to spin after spawning would have turned away from its rotation by
    // now.
    Frames(5);
    EXPECT_GT(std::fabs(glm::dot(pile[0]->transform().rotation(), math::Euler(0, 90, 0))), 0.99999f)
        << "still after frames";
}

}  // namespace
}  // namespace cf
