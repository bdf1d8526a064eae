/*
 * Checks spectators that a spawner creates at a park gate and sends to the points of a station.
 * The fixture builds the gate and a five-point station; the tests then advance the scene by fixed
 * frames and read positions, agent destinations and the Run animation flag. A spectator either
 * walks to its point or is placed straight on it, and that difference decides how its first trip
 * back towards the gate goes. GetPoint uses up a station's points, so tests that need one
 * spectator from the spawner build a one-point station of their own.
 */
#include <gtest/gtest.h>

#include "AssetFolders.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "core/GameManager.h"
#include "idle/IdleSetting.h"
#include "idle/Spectator.h"
#include "idle/SpectatorSpawner.h"
#include "idle/SpectatorsPoints.h"
#include "platform/Animator.h"
#include "platform/AnimatorController.h"
#include "platform/Engine.h"
#include "platform/Math3D.h"

namespace cf {
namespace {

// Twenty frames make one second, so Frames(200) is ten seconds of simulated time.
constexpr double kDt = 1.0 / 20;
const Vec3 kGate(0, 0, -12);

// The park's spawner at its gate, reached through the registry, the shipped spectator figures,
// and a station with five points on a ring, each facing the station.
class SpectatorTest : public ::testing::Test {
  protected:
    SpectatorTest() {
        e.log.SetEcho(false);
        test::LoadShippedAssets(e);
        auto* manager = e.scene.CreateObject("GameManager")->AddComponent<GameManager>();
        park = e.scene.CreateObject("Park");
        auto* idle = park->AddComponent<IdleSetting>();
        idle->SetEnabled(false);  // holds the park's fields only
        manager->IdleSetting = idle;
        GameObject* gate = e.scene.CreateObject("Gate", &park->transform());
        gate->transform().SetPosition(kGate);
        spawner = gate->AddComponent<SpectatorSpawner>();
        idle->SpectatorSpawner = spawner;
        for (const char* s : {"spectator_0", "spectator_1", "spectator_2"})
            spawner->spectatorPrefab.emplace_back(
                e.templates.Find(std::string("templates/idle/") + s + ".json"));
        points = Points(5);
        Frames(1);
    }
    SpectatorsPoints* Points(int n) {
        GameObject* station = e.scene.CreateObject("Station", &park->transform());
        // Kept inactive until listPositions is full, so the component first becomes active with
        // all its points in place.
        station->SetActive(false);
        auto* p = station->AddComponent<SpectatorsPoints>();
        for (int i = 0; i < n; ++i) {
            GameObject* point =
                e.scene.CreateObject("P" + std::to_string(i), &station->transform());
            // Steps of 1.2 radians are about 68.75 degrees, which the 69-degree yaw steps below
            // follow closely. Point 0 lies at (0, 0, 4) and is turned by 180 degrees, back towards
            // the centre.
            const float a = static_cast<float>(i) * 1.2f;
            point->transform().SetPosition(Vec3(4 * std::sin(a), 0, 4 * std::cos(a)));
            point->transform().SetRotation(math::Euler(0, 180 + static_cast<float>(i) * 69, 0));
            p->listPositions.emplace_back(point);
        }
        station->SetActive(true);
        return p;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            e.Frame(kDt);
    }
    static float Distance(const Spectator& s, const Vec3& to) {
        return glm::length(s.transform().position() - to);
    }
    static Vec3 PointOf(const Spectator& s) { return s.currentPoint->transform().position(); }
    static bool Running(const Spectator& s) { return s.animator->GetBool("Run"); }
    static bool Faces(const Spectator& s, const GameObject& point) {
        // A quaternion and its negation are the same rotation, hence the absolute value. The bound
        // allows about 1.6 degrees of difference.
        return std::fabs(glm::dot(s.transform().rotation(), point.transform().rotation())) >
               0.9999f;
    }
    // The single point is at (0, 0, 4), 16 units from the gate, and ten seconds must be enough to
    // walk there. Arriving on foot sets distanceToTarget, which being placed leaves false.
    Spectator* Walked() {
        Spectator* s = spawner->SpawnSpectatorsInSpawner(*Points(1)).front().get();
        Frames(200);
        EXPECT_TRUE(s->distanceToTarget);
        return s;
    }
    Spectator* Placed() { return spawner->SpawnSpectatorsInPoints(*Points(1)).front().get(); }

    Engine e;
    GameObject* park = nullptr;
    SpectatorSpawner* spawner = nullptr;
    SpectatorsPoints* points = nullptr;
};

// Each of the six orders of three points should come up about 100 times in 600 rounds. The floor
// of 60 is more than four standard deviations (about 9 each) below that, so a fair shuffle very
// rarely fails.
TEST_F(SpectatorTest, PointsAreHandedOutOnceEachInAUniformlyRandomOrder) {
    std::map<std::vector<std::string>, int> orders;
    for (int round = 0; round < 600; ++round) {
        SpectatorsPoints* p = Points(3);
        std::vector<std::string> order;
        while (GameObject* point = p->GetPoint())
            order.push_back(point->name);
        ASSERT_EQ(order.size(), 3u);
        EXPECT_EQ(p->GetCountPoints(), 3) << "the count is of all points, not of those left";
        ++orders[order];
        e.scene.Destroy(&p->gameObject());
    }
    ASSERT_EQ(orders.size(), 6u) << "every order occurs, the untouched one included";
    for (const auto& [order, n] : orders)
        EXPECT_GT(n, 60) << order[0] << order[1] << order[2];
}

TEST_F(SpectatorTest, SpectatorsWalkFromTheGateToADifferentPointEachAndTakeItsFacing) {
    const std::vector<Ref<Spectator>> crowd = spawner->SpawnSpectatorsInSpawner(*points);
    ASSERT_EQ(crowd.size(), 5u);
    std::set<GameObject*> taken;
    for (const auto& s : crowd) {
        EXPECT_EQ(s->transform().position(), kGate);
        EXPECT_EQ(s->transform().parent(), &park->transform()) << "beside the spawner";
        EXPECT_EQ(s->spawnPosition, kGate);
        taken.insert(s->currentPoint.get());
    }
    // The set merges repeats, so five entries mean that no two spectators share a point.
    EXPECT_EQ(taken.size(), 5u);
    EXPECT_EQ(points->GetPoint(), nullptr) << "every point handed out";
    Frames(4);
    for (const auto& s : crowd) {
        EXPECT_EQ(s->_agent->speed, s->moveSpeed);
        EXPECT_TRUE(Running(*s)) << "far from its path's end";
        EXPECT_FALSE(s->distanceToTarget);
    }
    Frames(200);
    for (const auto& s : crowd) {
        EXPECT_LT(Distance(*s, PointOf(*s)), 0.5f);
        EXPECT_TRUE(s->distanceToTarget);
        EXPECT_FALSE(Running(*s));
        EXPECT_TRUE(Faces(*s, *s->currentPoint));
    }
}

TEST_F(SpectatorTest, SpectatorsOfALoadStandOnTheirPointsAtOnce) {
    const std::vector<Ref<Spectator>> crowd = spawner->SpawnSpectatorsInPoints(*points);
    ASSERT_EQ(crowd.size(), 5u);
    std::set<GameObject*> taken;
    for (const auto& s : crowd) {
        taken.insert(s->currentPoint.get());
        EXPECT_EQ(s->transform().position(), PointOf(*s));
        EXPECT_TRUE(Faces(*s, *s->currentPoint));
        EXPECT_TRUE(s->moveAnimationCoroutine.IsEmpty()) << "no walk";
        EXPECT_FALSE(s->distanceToTarget);
    }
    EXPECT_EQ(taken.size(), 5u);
}

TEST_F(SpectatorTest, OneThatArrivedByWalkingTurnsBackBeforeReachingTheGate) {
    Spectator* s = Walked();
    const Vec3 point = PointOf(*s);
    s->StartMove();
    EXPECT_EQ(s->_agent->destination(), kGate);
    // Avoidance is off on the way out and must be back at low quality once the spectator heads for
    // its point again.
    EXPECT_EQ(s->_agent->obstacleAvoidanceType, ObstacleAvoidanceType::NoObstacleAvoidance);
    const RoutineHandle walk = s->delayCoroutine;
    s->StartMove();
    EXPECT_EQ(s->delayCoroutine, walk) << "one walk out and back at a time";
    // Twenty-two frames are 1.1 seconds, just past the longest pause, so the destination must have
    // switched back by then.
    Frames(22);  // the pause is at most a second
    EXPECT_EQ(s->_agent->destination(), point) << "heading back";
    EXPECT_GT(Distance(*s, kGate), 5) << "never got near the gate";
    EXPECT_EQ(s->_agent->obstacleAvoidanceType, ObstacleAvoidanceType::LowQualityObstacleAvoidance);
    EXPECT_TRUE(s->delayCoroutine.IsEmpty());
    Frames(200);
    EXPECT_LT(Distance(*s, point), 0.5f);
}

TEST_F(SpectatorTest, OnePlacedOnItsPointWalksAllTheWayToTheGateFirst) {
    Spectator* s = Placed();
    const Vec3 point = PointOf(*s);
    s->StartMove();
    float nearest = Distance(*s, kGate);
    // Runs until the destination changes, for at most 400 frames or 20 seconds. The smallest
    // distance is kept frame by frame because the spectator may already be leaving the gate when
    // the loop stops. If it never headed for the gate, the loop would not run and nearest would
    // stay near 16.
    for (int i = 0; i < 400 && s->_agent->destination() == kGate; ++i) {
        Frames(1);
        nearest = std::min(nearest, Distance(*s, kGate));
    }
    EXPECT_LT(nearest, 0.5f);
    EXPECT_EQ(s->_agent->destination(), point);
    Frames(200);
    EXPECT_LT(Distance(*s, point), 0.5f);
    EXPECT_FALSE(Running(*s));
}

TEST_F(SpectatorTest, SentToTheGateItWaitsThereUntilTheNextReturnWalk) {
    Spectator* s = Walked();
    const Vec3 point = PointOf(*s);
    s->MoveToSpawnPosition();
    Frames(300);
    EXPECT_LT(Distance(*s, kGate), 0.5f);
    EXPECT_FALSE(Running(*s));
    EXPECT_TRUE(Faces(*s, *s->currentPoint)) << "its point's facing, even at the gate";
    // Fifteen seconds of waiting brought no return by itself; it takes this call to send the
    // spectator back to its point.
    s->StartMove();
    Frames(200);
    EXPECT_LT(Distance(*s, point), 0.5f);
}

TEST_F(SpectatorTest, WithoutAnAgentASpectatorStaysPutAndStillLooksAtItsPoint) {
    GameObject* o = e.scene.CreateObject("Lone", &park->transform());
    o->SetActive(false);
    o->transform().SetPosition(Vec3(9, 0, 9));
    auto* s = o->AddComponent<Spectator>();
    s->animator = o->AddComponent<Animator>();
    s->animator->SetController(TemplateRef<AnimatorController>(
        e.templates.Find("templates/idle/spectator_animator.json")));
    o->SetActive(true);
    // Set beforehand so that the false reading below shows the flag was cleared, not that it was
    // never set.
    s->animator->SetBool("Run", true);
    s->SetSpectatorsPoints(*points);
    Frames(4);
    EXPECT_EQ(o->transform().position(), Vec3(9, 0, 9));
    EXPECT_FALSE(Running(*s));
    EXPECT_TRUE(Faces(*s, *s->currentPoint));
}

}  // namespace
}  // namespace cf
