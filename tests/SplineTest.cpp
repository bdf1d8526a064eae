/*
 * Checks arc-length paths and the component that rides along them. The spline tests build a path
 * from control points, then ask for positions and tangents at distances along it and compare them
 * with the points, with finite differences and with chord lengths. The follower tests place a
 * rider on such a path, step the engine in fixed quarter-second frames and look at distance, pose
 * and the calls made on arrival. The last group loads the same wiring from level JSON, both sound
 * and with one planted error. Every fixture builds on one base that holds the engine, so paths,
 * riders and listeners of a test share a scene.
 */
#include <gtest/gtest.h>

#include "AssetFolders.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "content/ComponentCatalog.h"
#include "content/ContentLoader.h"
#include "platform/Behaviour.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/Math3D.h"
#include "platform/Spline.h"
#include "platform/SplineFollower.h"

namespace cf {
namespace {

// Uneven spacing (a short first step, a long second) and a rise: what a level path looks like.
const std::vector<Vec3> kUneven = {{0, 0, 0}, {0.5f, 0, 0}, {6, 0, 3}, {6.5f, 1, 3.2f}, {10, 0, 0}};

::testing::AssertionResult Near(const Vec3& a, const Vec3& b, float tolerance = 1e-4f) {
    if (glm::length(a - b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs ("
                                         << b.x << ", " << b.y << ", " << b.z << ")";
}

// GoogleTest constructs a fixture anew for each test, so the engine and its scene start empty
// every time and no path leaks from one test into the next.
class SplineTest : public ::testing::Test {
  protected:
    // Each call makes a separate object, even though they share the name "Path", so a test can
    // hold two splines with the same points and move only one of them.
    Spline* MakeSpline(const std::vector<Vec3>& points) {
        auto* s = e_.scene.CreateObject("Path")->AddComponent<Spline>();
        s->points = points;
        return s;
    }
    Engine e_;
};

struct Pose {
    const char* name;
    Vec3 position;
    Vec3 euler;
    float scale;
};
// GoogleTest finds this by argument-dependent lookup and prints the case name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const Pose& p, std::ostream* os) {
    *os << p.name;
}

// WithParamInterface adds only the parameter. TestWithParam would bring a second ::testing::Test
// base beside the one SplineTest already has.
class SplinePoseTest : public SplineTest, public ::testing::WithParamInterface<Pose> {};

TEST_P(SplinePoseTest, PassesThroughItsPointsInWorldSpace) {
    // Measured on a twin left at the origin with scale 1, as the reference for the posed spline's
    // length.
    const float localLength = MakeSpline(kUneven)->Length();
    Spline* s = MakeSpline(kUneven);
    Transform& t = s->transform();
    t.SetLocalPosition(GetParam().position);
    t.SetLocalEulerAngles(GetParam().euler);
    t.SetLocalScale(Vec3(GetParam().scale));

    const float length = s->Length();
    // Length is in world units: moving and turning leave it alone, and scale 2 doubles it. The
    // tolerance is relative, a thousandth of the length.
    EXPECT_NEAR(length, localLength * GetParam().scale, 1e-3f * length);
    EXPECT_TRUE(Near(s->Evaluate(0).position, t.TransformPoint(kUneven.front())));
    EXPECT_TRUE(Near(s->Evaluate(length).position, t.TransformPoint(kUneven.back())));
    // Beyond either end it stays at that end.
    EXPECT_TRUE(Near(s->Evaluate(-5).position, t.TransformPoint(kUneven.front())));
    EXPECT_TRUE(Near(s->Evaluate(length + 5).position, t.TransformPoint(kUneven.back())));

    // Every inner control point lies on the curve (within half a sampling step).
    constexpr int kSteps = 4000;
    // The closest sample to a point on the curve is at most half a step away along it, so a bound
    // of one full step leaves room for rounding yet still fails a curve that merely passes near
    // the point.
    const float step = length / kSteps;
    for (size_t i = 1; i + 1 < kUneven.size(); ++i) {
        const Vec3 p = t.TransformPoint(kUneven[i]);
        float nearest = 1e9f;
        for (int k = 0; k <= kSteps; ++k)
            nearest = std::min(nearest, glm::length(s->Evaluate(k * step).position - p));
        EXPECT_LT(nearest, step) << "control point " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Poses, SplinePoseTest,
                         ::testing::Values(Pose{"AtTheOrigin", Vec3(0), Vec3(0), 1},
                                           Pose{"MovedAndTurned", {3, -1, 7}, {0, 90, 0}, 1},
                                           Pose{"Scaled", {1, 0, 0}, {0, 30, 0}, 2}),
                         [](const ::testing::TestParamInfo<Pose>& info) {
                             // The name becomes part of the test's name, so it must be unique
                             // within the suite and hold only letters, digits or underscores.
                             return info.param.name;
                         });

TEST_F(SplineTest, TangentIsTheDirectionOfTravel) {
    Spline* s = MakeSpline(kUneven);
    const float length = s->Length();
    const float h = 1e-2f;
    // k stops short of both 0 and 40, so d - h and d + h stay inside the path. At the ends
    // Evaluate clamps, which would shorten the difference on one side.
    for (int k = 1; k < 40; ++k) {
        const float d = length * k / 40;
        const Vec3 ahead = s->Evaluate(d + h).position - s->Evaluate(d - h).position;
        const Vec3 tangent = s->Evaluate(d).tangent;
        EXPECT_NEAR(glm::length(tangent), 1, 1e-4f);
        // A dot product of 0.999 between unit vectors allows about 2.6 degrees between the tangent
        // and the measured direction.
        EXPECT_GT(glm::dot(tangent, glm::normalize(ahead)), 0.999f) << "at distance " << d;
    }
    // At the top of a symmetric arch the path runs level.
    Spline* arch = MakeSpline({{0, 0, 0}, {1, 0, 1}, {2, 0, 0}});
    const SplineSample top = arch->Evaluate(arch->Length() / 2);
    EXPECT_TRUE(Near(top.position, Vec3(1, 0, 1), 1e-3f));
    EXPECT_TRUE(Near(top.tangent, Vec3(1, 0, 0), 1e-3f));
}

TEST_F(SplineTest, EqualDistancesCoverEqualGround) {
    Spline* s = MakeSpline(kUneven);
    const int steps = 300;
    const float delta = s->Length() / steps;
    float shortest = 1e9f, longest = 0;
    for (int k = 0; k < steps; ++k) {
        // A chord is never longer than the arc it spans, so the upper bound below is tight (0.1
        // percent) while the lower one allows 2 percent for bends. Sampling evenly by control
        // point instead of by distance would fail both, since the first gap is 0.5 units and the
        // second about 6.3.
        const float chord =
            glm::length(s->Evaluate((k + 1) * delta).position - s->Evaluate(k * delta).position);
        shortest = std::min(shortest, chord);
        longest = std::max(longest, chord);
    }
    EXPECT_GT(shortest, 0.98f * delta);
    EXPECT_LT(longest, 1.001f * delta);
}

// Expected results for paths with too few distinct points to give a direction everywhere. start is
// in world space and includes the (1, 2, 3) offset set in the test: the single point (1, 0, 0)
// starts at (2, 2, 3).
struct FewPoints {
    const char* name;
    std::vector<Vec3> points;
    float length;
    Vec3 start;
    Vec3 tangent;
};
void PrintTo(const FewPoints& c, std::ostream* os) {
    *os << c.name;
}

class SplineFewPointsTest : public SplineTest, public ::testing::WithParamInterface<FewPoints> {};

TEST_P(SplineFewPointsTest, StaysFinite) {
    Spline* s = MakeSpline(GetParam().points);
    s->transform().SetLocalPosition(Vec3(1, 2, 3));
    EXPECT_FLOAT_EQ(s->Length(), GetParam().length);
    for (float d : {0.0f, 0.5f, 1.0f, 100.0f}) {
        const SplineSample at = s->Evaluate(d);
        // One check covers all three coordinates, because a NaN or an infinity in any of them
        // makes the sum non-finite.
        EXPECT_TRUE(std::isfinite(at.position.x + at.position.y + at.position.z));
        // Without a direction the tangent must be exactly zero rather than the NaN that
        // normalizing a zero vector gives. With repeated points it must still be (1, 0, 0), even
        // at distance 0 where the first two points coincide.
        EXPECT_TRUE(Near(at.tangent, GetParam().tangent)) << "at distance " << d;
    }
    EXPECT_TRUE(Near(s->Evaluate(0).position, GetParam().start));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplineFewPointsTest,
    ::testing::Values(FewPoints{"NoPoints", {}, 0, {1, 2, 3}, Vec3(0)},
                      FewPoints{"OnePoint", {{1, 0, 0}}, 0, {2, 2, 3}, Vec3(0)},
                      FewPoints{"RepeatedPoints",
                                {{0, 0, 0}, {0, 0, 0}, {2, 0, 0}, {2, 0, 0}},
                                2,
                                {1, 2, 3},
                                {1, 0, 0}}),
    [](const ::testing::TestParamInfo<FewPoints>& info) { return info.param.name; });

// ---- the follower ----------------------------------------------------------------------------

class SplineTestArrival : public Behaviour {
  public:
    SplineTestArrival() {
        // End calls find the method by this string, so it must match the "Arrive" used in the
        // wiring and in the JSON below.
        RegisterMethod("Arrive", [this] { ++arrivals; });
    }
    int arrivals = 0;
    static void Describe(Fields<SplineTestArrival>&) {}
};

constexpr double kFrame = 0.25;  // exact in floating point

class FollowerTest : public SplineTest {
  protected:
    // Runs once per suite, and each fixture derived from this one forms its own suite, so the
    // registrations are repeated within one process and must tolerate that.
    static void SetUpTestSuite() {
        RegisterAllComponents();
        ComponentRegistry::Global().Register<SplineTestArrival>("SplineTestArrival",
                                                                "Counts arrivals.");
    }
    SplineFollower* MakeFollower(Spline* path) {
        GameObject* o = e_.scene.CreateObject("Rider");
        // Starts off the path, so a follower that was never moved can be told from one placed at
        // distance 0.
        o->transform().SetLocalPosition(Vec3(5, 0, 5));
        auto* f = o->AddComponent<SplineFollower>();
        f->spline = path;
        return f;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            e_.Frame(kFrame);
    }
};

struct SpeedCase {
    const char* name;
    float timeScale;
    bool follow;
    float distance;  // after one second of frames
};
void PrintTo(const SpeedCase& c, std::ostream* os) {
    *os << c.name;
}

class FollowerSpeedTest : public FollowerTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(FollowerSpeedTest, MovesAtItsSpeedFacingAlongThePath) {
    Spline* path = MakeSpline(kUneven);
    SplineFollower* f = MakeFollower(path);
    f->followSpeed = 1.5f;
    f->follow = GetParam().follow;
    Time::SetTimeScale(GetParam().timeScale);
    // Four frames make one second: 4 * 0.25 * 1.5 gives 1.5, and with time scale 2 it gives 3.
    Frames(4);
    EXPECT_FLOAT_EQ(f->distance, GetParam().distance);
    const Transform& t = f->transform();
    if (GetParam().distance == 0) {
        EXPECT_TRUE(Near(t.position(), Vec3(5, 0, 5)));  // not even put on the path
        return;
    }
    const SplineSample at = path->Evaluate(GetParam().distance);
    EXPECT_TRUE(Near(t.position(), at.position));
    EXPECT_TRUE(Near(t.forward(), at.tangent));
    // Matching forward alone would accept a rider rolled on its side or upside down; this keeps
    // its up axis within about 26 degrees of vertical.
    EXPECT_GT(t.up().y, 0.9f);
}

INSTANTIATE_TEST_SUITE_P(Cases, FollowerSpeedTest,
                         ::testing::Values(SpeedCase{"Following", 1, true, 1.5f},
                                           SpeedCase{"DoubleTimeScale", 2, true, 3.0f},
                                           SpeedCase{"TimeScaleZero", 0, true, 0},
                                           SpeedCase{"NotFollowing", 1, false, 0}),
                         [](const ::testing::TestParamInfo<SpeedCase>& info) {
                             return info.param.name;
                         });

TEST_F(FollowerTest, EndCallsRunOncePerArrival) {
    Spline* path = MakeSpline({{0, 0, 0}, {0, 0, 4}});
    SplineFollower* f = MakeFollower(path);
    // At 1.5 units a frame the rider stands at 1.5, then 3, and the third step would reach 4.5,
    // past the end at 4. So it arrives in the third frame and must be held at exactly 4.
    f->followSpeed = 6;
    GameObject* listener = e_.scene.CreateObject("Listener");
    auto* counter = listener->AddComponent<SplineTestArrival>();
    // One good call, one naming a method the component lacks, which must be logged, and one
    // without a target, which must not break the frame.
    f->onEnd = {{listener, "SplineTestArrival", "Arrive"},
                {listener, "SplineTestArrival", "Missing"},
                {nullptr, "SplineTestArrival", "Arrive"}};

    Frames(2);
    EXPECT_EQ(counter->arrivals, 0);
    Frames(1);
    EXPECT_EQ(counter->arrivals, 1);
    EXPECT_FALSE(f->follow);
    EXPECT_FLOAT_EQ(f->distance, 4);
    EXPECT_TRUE(Near(f->transform().position(), Vec3(0, 0, 4)));
    // The expected text contains the object name given in MakeFollower, so renaming the rider
    // there means changing it here.
    EXPECT_NE(std::find(e_.log.history().begin(), e_.log.history().end(),
                        "SplineFollower Rider: SplineTestArrival has no method Missing"),
              e_.log.history().end());

    // Told to follow on at the end, it has nowhere to go and arrives nowhere new.
    f->follow = true;
    Frames(3);
    EXPECT_EQ(counter->arrivals, 1);
    // Sent back, it arrives again.
    f->distance = 0;
    // Set again so the second trip does not depend on whether the idle frames at the end left it
    // on.
    f->follow = true;
    Frames(3);
    EXPECT_EQ(counter->arrivals, 2);
}

class FollowerDataTest : public FollowerTest {
  protected:
    // Returns whether the level loaded without errors; otherwise errors_ holds what was found. The
    // template is looked up later under the same "levels/a.json".
    bool LoadLevel(const std::string& text) {
        return test::LoadAssets(dir_, {{"levels/a.json", text}}, e_.templates, errors_);
    }
    std::string ErrorList() const { return test::ErrorList(errors_); }
    test::TempDir dir_;
    std::vector<DataError> errors_;
};

// A level with a path, a rider wired to a listener, and one planted replacement.
std::string Level(const std::string& rider) {
    // The order of the children matters: the rider is at index 1 and its component at index 0,
    // which the error tests spell out as "/children/1/components/0". "Plain" has no components, so
    // it serves as a wrong target.
    return R"({"name": "Level", "children": [
        {"name": "Path", "position": [0, 0, 10],
         "components": [{"type": "Spline", "points": [[0, 0, 0], [0, 0, 2], [2, 0, 4]]}]},
        {"name": "Rider", "components": [)" +
           rider + R"(]},
        {"name": "Listener", "components": [{"type": "SplineTestArrival"}]},
        {"name": "Plain"}]})";
}

const char* const kRider = R"({"type": "SplineFollower", "spline": "Path", "followSpeed": 8,
    "onEnd": [{"target": "Listener", "component": "SplineTestArrival", "method": "Arrive"}]})";

TEST_F(FollowerDataTest, WiredEndCallReachesTheBehaviour) {
    ASSERT_TRUE(LoadLevel(Level(kRider))) << ErrorList();
    GameObject* level = e_.scene.Spawn(*e_.templates.Find("levels/a.json"));
    auto* counter =
        level->transform().Find("Listener")->gameObject().GetComponent<SplineTestArrival>();
    // At speed 8 the rider covers 2 units a frame, so four frames allow 8 units, enough for this
    // path. It ends at the last point (2, 0, 4) moved by the path's own position (0, 0, 10), hence
    // (2, 0, 14).
    Frames(4);
    EXPECT_EQ(counter->arrivals, 1);
    EXPECT_TRUE(Near(level->transform().Find("Rider")->position(), Vec3(2, 0, 14)));
}

struct BadFollower {
    const char* name;
    const char* rider;
    const char* path;  // below the rider's component
    const char* fragment;
};
void PrintTo(const BadFollower& c, std::ostream* os) {
    *os << c.name;
}

class FollowerDataErrorTest : public FollowerDataTest,
                              public ::testing::WithParamInterface<BadFollower> {};

TEST_P(FollowerDataErrorTest, IsReportedAtTheBadValue) {
    EXPECT_FALSE(LoadLevel(Level(GetParam().rider)));
    // Each case plants a single fault, so a second error would be a false follow-on. This is an
    // ASSERT because the lines below index errors_[0].
    ASSERT_EQ(errors_.size(), 1u) << ErrorList();
    EXPECT_EQ(errors_[0].path, std::string("/children/1/components/0") + GetParam().path);
    EXPECT_NE(errors_[0].message.find(GetParam().fragment), std::string::npos) << ErrorList();
}

INSTANTIATE_TEST_SUITE_P(
    Planted, FollowerDataErrorTest,
    ::testing::Values(
        BadFollower{"EndTargetLacksTheBehaviour",
                    R"({"type": "SplineFollower", "spline": "Path", "onEnd": [{"target": "Plain",
                        "component": "SplineTestArrival", "method": "Arrive"}]})",
                    "/onEnd/0/target", "needs an object with a SplineTestArrival component"},
        BadFollower{"EndCallWithoutMethod",
                    R"({"type": "SplineFollower", "spline": "Path", "onEnd": [
                        {"target": "Listener", "component": "SplineTestArrival"}]})",
                    "/onEnd/0/method", "non-empty string"},
        BadFollower{"SplineIsNotASpline", R"({"type": "SplineFollower", "spline": "Plain"})",
                    "/spline", "needs an object with a Spline component"},
        BadFollower{"EndStateIsNotData",
                    R"({"type": "SplineFollower", "spline": "Path", "reachedEnd": true})",
                    "/reachedEnd", "runtime state"}),
    [](const ::testing::TestParamInfo<BadFollower>& info) { return info.param.name; });

}  // namespace
}  // namespace cf
