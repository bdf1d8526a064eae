/*
 * Runs traps in a bare engine, one fixed frame at a time, and compares the pose of each trap's
 * moving part with a pose worked out here. The first fixture builds traps and waypoints under one
 * track object; the second adds a breakable wall, its shattered template and walkers that a test
 * moves into it. A trap is configured while its object is inactive, then activated, and poses are
 * read after the frames have run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/Math3D.h"
#include "platform/Template.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/SphereCollider.h"
#include "runner/Trap.h"

namespace cf {
namespace {

// A power of two, so the frame time and its multiples are exact in binary and add no rounding of
// their own: 16 frames are exactly 0.25 s.
constexpr double kDt = 1.0 / 64;

// For unit quaternions the dot product is the cosine of half the angle between them, and fabs
// makes q and -q, which are the same rotation, compare equal. 1 means the same pose; a result
// above 0.99999 means the two are within about half a degree.
float SameRotation(const Quat& a, const Quat& b) {
    return std::fabs(glm::dot(a, b));
}

// Works out the swing independently of Trap. s is a triangle wave from 0 to 1 and back over two
// units of x, and the cubic eases it at both ends. With amplitude 30 and speed 2, clock 0 gives
// -30, 0.25 gives 0, 0.5 gives 30 and 1.0 is back at -30.
float SwingAngle(float amplitude, float speed, float clock) {
    const float x = clock * speed;
    const float s = 1 - std::fabs((x - 2 * std::floor(x / 2)) - 1);
    return -amplitude + 2 * amplitude * (3 * s * s - 2 * s * s * s);
}

// Traps on a bare track: each has its moving part as a child named "Part".
class TrapTest : public ::testing::Test {
  protected:
    TrapTest() {
        e.log.SetEcho(false);
        track = e.scene.CreateObject("Track");
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            e.Frame(kDt);
    }
    // The object is switched off before Trap is added and on again after setUp, so activation
    // finds mainObj and the settings already in place. setUp runs once, before this returns, so it
    // may capture the caller's locals by reference.
    Trap* MakeTrap(const Vec3& at, const std::function<void(Trap&)>& setUp) {
        GameObject* o = e.scene.CreateObject("Trap" + std::to_string(++count), &track->transform());
        o->SetActive(false);
        o->transform().SetLocalPosition(at);
        GameObject* part = e.scene.CreateObject("Part", &o->transform());
        Trap* t = o->AddComponent<Trap>();
        t->mainObj = part;
        setUp(*t);
        o->SetActive(true);
        return t;
    }
    // Waypoints hang under the track beside the traps, not under a trap, so a moving part does not
    // carry its own targets along.
    GameObject* Waypoint(const Vec3& at) {
        GameObject* p =
            e.scene.CreateObject("Point" + std::to_string(++count), &track->transform());
        p->transform().SetLocalPosition(at);
        return p;
    }
    static Transform& Part(Trap* t) { return t->mainObj->transform(); }

    Engine e;
    GameObject* track = nullptr;
    int count = 0;
};

TEST_F(TrapTest, EveryMotionModeStandsStillAtTimeScaleZero) {
    struct Case {
        const char* name;
        std::function<void(Trap&)> setUp;
    };
    GameObject* a = Waypoint(Vec3(4, 0, 0));
    GameObject* b = Waypoint(Vec3(-4, 0, 0));
    const std::vector<Case> cases = {
        {"rotate",
         [](Trap& t) {
             t.isRotate = true;
             t.speedRotate = 120;
         }},
        {"swing",
         [](Trap& t) {
             t.isRotateAngle = true;
             t.angleRotaionZ = 45;
             t.speedRotateAngle = 1.5f;
         }},
        {"patrol",
         [a, b](Trap& t) {
             t.isMove = true;
             t.points = {a, b};
             t.speedMove = 3;
         }},
        {"orbit",
         [](Trap& t) {
             t.isRotateAround = true;
             t.radius = 2;
             t.speedRotation = 90;
         }},
        {"rotate and orbit",
         [](Trap& t) {
             t.isRotate = true;
             t.axisRotate = Vec3(1, 0, 0);
             t.speedRotate = 200;
             t.isRotateAround = true;
             t.radius = 1;
             t.speedRotation = 60;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Time::SetTimeScale(1);
        Trap* t = MakeTrap(Vec3(0, 0, 10), c.setUp);
        Frames(3);
        // The time scale is set through a static call, not on e, so the loop puts it back to 1
        // before the trap is destroyed. One frame runs at scale 0 before the pose is taken; the 20
        // frames after it must then leave the pose exactly equal, with no tolerance.
        Time::SetTimeScale(0);
        Frames(1);
        const Vec3 pos = Part(t).position();
        const Quat rot = Part(t).rotation();
        Frames(20);
        EXPECT_EQ(Part(t).position(), pos);
        EXPECT_EQ(Part(t).rotation(), rot);
        Time::SetTimeScale(1);
        Frames(3);
        // Either change counts, because a rotating trap may keep its position and a patrolling one
        // its rotation.
        EXPECT_TRUE(Part(t).position() != pos || SameRotation(Part(t).rotation(), rot) < 0.99999f)
            << "moves again once time runs";
        e.scene.Destroy(&t->gameObject());
    }
}

TEST_F(TrapTest, RotationTurnsAboutThePartsOwnAxis) {
    Trap* t = MakeTrap(Vec3(0), [](Trap& trap) {
        trap.isRotate = true;
        trap.axisRotate = Vec3(2, 0, 0);  // not normalised on purpose
        trap.speedRotate = 90;
    });
    const Quat initial = math::Euler(0, 90, 0);
    // With the part turned 90 degrees about y, its own x and the world's x point different ways,
    // so a turn about the wrong one shows.
    Part(t).SetRotation(initial);
    const int frames = 16;
    Frames(frames);
    // Taking the initial pose off from the left leaves the turn in the part's own frame. 16 frames
    // at 90 degrees a second make 22.5 degrees; an axis of length 2 must not double that.
    const Quat relative = glm::inverse(initial) * Part(t).rotation();
    const Quat want =
        glm::angleAxis(frames * static_cast<float>(kDt) * 90 * math::kDeg2Rad, Vec3(1, 0, 0));
    EXPECT_GT(SameRotation(relative, want), 0.99999f) << "about the part's own x, not world x";
}

TEST_F(TrapTest, SwingWritesAllThreeAnglesFromTheGameClock) {
    Trap* t = MakeTrap(Vec3(0), [](Trap& trap) {
        trap.isRotateAngle = true;
        trap.angleRotaionX = 30;
        trap.speedRotateAngle = 2;
    });
    // The y and z amplitudes are not set, and the expected pose has 0 for both, so the 45 and 10
    // given here must be overwritten rather than added to.
    Part(t).SetLocalRotation(math::Euler(0, 45, 10));  // the template's pose
    float lowest = 90, highest = -90;
    // 80 frames are 1.25 s, or 2.5 units of x at speed 2, more than one full swing, so both ends
    // are passed. A frame moves x by 1/32, so some sample falls within 1/64 of each end, where the
    // angle is within about 0.05 degrees of 30. That leaves room for the 29.5 limits below.
    for (int i = 0; i < 80; ++i) {
        Frames(1);
        const float x = SwingAngle(30, 2, Time::time());
        lowest = std::min(lowest, x);
        highest = std::max(highest, x);
        ASSERT_GT(SameRotation(Part(t).localRotation(), math::Euler(x, 0, 0)), 0.99999f)
            << "frame " << i;
    }
    EXPECT_LT(lowest, -29.5f);
    EXPECT_GT(highest, 29.5f);
}

// The agent foresees a swing through Trap::SwingAngles: what it reads for a later clock is where
// the part stands once the game gets there.
TEST_F(TrapTest, TheSwingReadAheadIsWhereThePartStandsLater) {
    Trap* t = MakeTrap(Vec3(0), [](Trap& trap) {
        trap.isRotateAngle = true;
        trap.angleRotaionX = 20;
        trap.angleRotaionZ = 35;
        trap.speedRotateAngle = 1.3f;
    });
    // The clock is not reset between rounds, so the three forecasts start after 0, 1 and 8 of the
    // loop's frames. Each must be read before Frames moves the clock on.
    for (int ahead : {1, 7, 40}) {
        SCOPED_TRACE(testing::Message() << ahead << " frames ahead");
        const Vec3 foreseen = t->SwingAngles(Time::time() + static_cast<float>(ahead * kDt));
        Frames(ahead);
        EXPECT_GT(SameRotation(Part(t).localRotation(), math::Euler(foreseen)), 0.99999f);
    }
}

TEST_F(TrapTest, SwingingTrapsOfOneSpeedAreAlwaysInPhase) {
    // The inner lambda copies speed, since the outer call's parameter is gone by the time MakeTrap
    // uses the result.
    const auto swing = [](float speed) {
        return [speed](Trap& trap) {
            trap.isRotateAngle = true;
            trap.angleRotaionY = 50;
            trap.speedRotateAngle = speed;
        };
    };
    Trap* early = MakeTrap(Vec3(0, 0, 5), swing(0.75f));
    Frames(37);
    // Made 37 frames later and at another place, so a phase counted from a trap's own start or
    // taken from its position would show as a difference from the early one.
    Trap* late = MakeTrap(Vec3(3, 0, 90), swing(0.75f));
    Trap* other = MakeTrap(Vec3(-3, 0, 40), swing(1.25f));
    bool otherDiffered = false;
    for (int i = 0; i < 100; ++i) {
        Frames(1);
        ASSERT_GT(SameRotation(Part(early).localRotation(), Part(late).localRotation()), 0.999999f)
            << "frame " << i;
        // One differing frame is enough: swings of unequal speed can still cross at the same angle
        // now and then.
        otherDiffered |=
            SameRotation(Part(early).localRotation(), Part(other).localRotation()) < 0.9999f;
    }
    EXPECT_TRUE(otherDiffered);
}

TEST_F(TrapTest, PatrolVisitsItsWaypointsInOrderAndLandsOnThem) {
    struct Case {
        const char* name;
        std::vector<Vec3> points;
        float arrival;
        std::vector<int> wantVisits;  // waypoint indices the part stands on, in order
    };
    const std::vector<Case> cases = {
        {"one waypoint", {Vec3(2, 0, 1)}, 0.5f, {0}},
        {"arrival radius 0", {Vec3(1, 0, 0), Vec3(-1, 0, 0)}, 0, {0, 1, 0, 1}},
        {"three waypoints", {Vec3(0, 0, 1), Vec3(1, 0, 1), Vec3(1, 0, 0)}, 0, {0, 1, 2, 0}},
    };
    // At speed 4 a frame covers 0.0625 m. The two-waypoint case needs 1 m and then three legs of 2
    // m, about 112 frames, so the limit of 200 leaves room to spare.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Ref<GameObject>> points;
        for (const Vec3& p : c.points)
            points.emplace_back(Waypoint(Vec3(0, 0, 20) + p));
        Trap* t = MakeTrap(Vec3(0, 0, 20), [&](Trap& trap) {
            trap.isMove = true;
            trap.points = points;
            trap.distanceToPoint = c.arrival;
            trap.speedMove = 4;
        });
        std::vector<int> visits;
        for (int i = 0; i < 200 && visits.size() < c.wantVisits.size(); ++i) {
            Frames(1);
            // Positions are compared exactly: a part that merely comes near a waypoint is not
            // counted. The check on the last entry records a part resting on a point for several
            // frames as one visit.
            for (size_t k = 0; k < points.size(); ++k)
                if (Part(t).position() == points[k]->transform().position() &&
                    (visits.empty() || visits.back() != static_cast<int>(k)))
                    visits.push_back(static_cast<int>(k));
        }
        EXPECT_EQ(visits, c.wantVisits);
        if (c.points.size() == 1) {
            Frames(30);
            EXPECT_EQ(Part(t).position(), points[0]->transform().position()) << "and stays";
        }
        e.scene.Destroy(&t->gameObject());
        Frames(1);
    }
}

TEST_F(TrapTest, OrbitShiftsOnceAndCirclesTheTrapsOriginWhileTurning) {
    const auto orbit = [](bool alsoRotate) {
        return [alsoRotate](Trap& trap) {
            trap.isRotateAround = true;
            trap.axisRotation = Vec3(0, 1, 0);
            trap.radius = 2;
            trap.speedRotation = 90;
            trap.isRotate = alsoRotate;
            trap.axisRotate = Vec3(1, 0, 0);
            trap.speedRotate = 100;
        };
    };
    Trap* plain = MakeTrap(Vec3(10, 0, 5), orbit(false));
    Trap* both = MakeTrap(Vec3(-10, 0, 5), orbit(true));
    for (int i = 1; i <= 64; ++i) {
        Frames(1);
        // Measured from the trap's own object, which stands still. A radius added again on a later
        // frame would show in the length at once.
        const Vec3 fromPivot = Part(plain).position() - plain->transform().position();
        ASSERT_NEAR(glm::length(fromPivot), 2, 1e-3f) << "frame " << i;
        // Degrees turned: i steps of frame time x speed, starting from +x.
        const float angle = static_cast<float>(i) * static_cast<float>(kDt) * 90 * math::kDeg2Rad;
        // The part starts 2 m out along +x and turns about +y: after 64 frames, 90 degrees, it is
        // at (0, 0, -2).
        const Vec3 want = glm::angleAxis(angle, Vec3(0, 1, 0)) * Vec3(2, 0, 0);
        ASSERT_NEAR(fromPivot.x, want.x, 1e-3f) << "frame " << i;
        ASSERT_NEAR(fromPivot.z, want.z, 1e-3f) << "frame " << i;
        const Vec3 other = Part(both).position() - both->transform().position();
        ASSERT_NEAR(glm::length(other - fromPivot), 0, 1e-3f) << "the spin does not move it";
    }
    EXPECT_LT(SameRotation(Part(plain).rotation(), Part(both).rotation()), 0.999f)
        << "the combined trap also spins";
}

// A breakable wall with its trigger on the trap's own object, and bots that can walk into it.
class WallTest : public TrapTest {
  protected:
    // The registry takes over the template, and shattered points to the entry it returns. The 30
    // degree turn on the template's root lets a test tell that the broken copy keeps its own
    // rotation.
    WallTest() {
        auto t = std::make_unique<Template>();
        t->path = "templates/runner/test_wall_shattered.json";
        ObjectDesc d;
        d.name = "Shattered";
        d.rotation = Vec3(0, 30, 0);
        t->roots.push_back(d);
        shattered = &e.templates.Add(std::move(t));
        wall = MakeTrap(Vec3(1, 0, 12), [this](Trap& trap) {
            trap.isWallCrash = true;
            trap.wallCrashPrefab = TemplateRef<GameObject>(shattered);
        });
        BoxCollider* box = wall->gameObject().AddComponent<BoxCollider>();
        box->isTrigger = true;
        box->size = Vec3(4, 2, 0.5f);
        Frames(1);
    }
    // Starts at z -50, far from the wall at z 12, so nothing touches until a test moves the
    // walker.
    GameObject* Walker(const std::string& tag) {
        GameObject* o = e.scene.CreateObject("Walker" + std::to_string(++count));
        o->tag = tag;
        o->transform().SetLocalPosition(Vec3(0, 0, -50));
        o->AddComponent<SphereCollider>()->isTrigger = true;
        return o;
    }
    // The scene's list may still hold an object whose destruction has been requested, so those are
    // left out of the count.
    int Shards() const {
        int n = 0;
        for (const auto& o : e.scene.objects())
            n += (o->name == "Shattered" && !o->destroyRequested()) ? 1 : 0;
        return n;
    }
    const Template* shattered = nullptr;
    Trap* wall = nullptr;
};

TEST_F(WallTest, OnlyACrowdMemberBreaksTheWallAndOnlyOnce) {
    // The handle turns false once the trap is gone. The raw wall pointer gives no such sign and
    // must not be used after the wall has broken.
    const Ref<Trap> alive(wall);
    for (const char* tag : {"BotDeath", "BotEnemy", "Caesar", "Untagged"}) {
        Walker(tag)->transform().SetPosition(Vec3(1, 0, 12));
        Frames(1);
        EXPECT_TRUE(alive) << tag << " does not break it";
        EXPECT_EQ(Shards(), 0);
    }
    // Three crowd members in the same step.
    for (int i = 0; i < 3; ++i)
        Walker("BotPlayer")->transform().SetPosition(Vec3(0.5f * static_cast<float>(i), 0, 12));
    Frames(1);
    EXPECT_FALSE(alive);
    ASSERT_EQ(Shards(), 1);
    // The copy must hang under the track, the wall's parent, and not under the wall, which is
    // destroyed. The wall itself is not turned, so the expected rotation is just the template's 30
    // degrees.
    GameObject* shard = e.scene.FindObject("Shattered");
    EXPECT_EQ(shard->transform().parent(), &track->transform());
    EXPECT_EQ(shard->transform().position(), Vec3(1, 0, 12));
    EXPECT_GT(SameRotation(shard->transform().rotation(), math::Euler(0, 30, 0)), 0.99999f);
    Walker("BotPlayer")->transform().SetPosition(Vec3(1, 0, 12));
    Frames(2);
    EXPECT_EQ(Shards(), 1);
}

TEST_F(WallTest, ATrapThatIsNoWallIgnoresTheCrowd) {
    // Collider, trigger and prefab stay as the fixture made them, so this flag alone decides the
    // outcome.
    wall->isWallCrash = false;
    const Ref<Trap> alive(wall);
    Walker("BotPlayer")->transform().SetPosition(Vec3(1, 0, 12));
    Frames(2);
    EXPECT_TRUE(alive);
    EXPECT_FALSE(wall->isCrash);
    EXPECT_EQ(Shards(), 0);
}

}  // namespace
}  // namespace cf
