/*
 * Checks the rotation helpers in math and the transform hierarchy that uses them, first the angle
 * conventions alone, then poses composed through parents. Expected values are worked by hand or
 * computed a second way in the test, such as by walking up the parents, and are compared through
 * Near and SameRotation unless exact equality is the point. The hierarchy tests build a small tree
 * in the fixture's engine, and several run a list of named steps over it. Those steps share the
 * tree and build on each other, so moving or removing one changes what the later ones test.
 */
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/Math3D.h"

namespace cf {
namespace {

// An absolute bound, which suits the small coordinates used here. Checks that go through angle
// extraction or a different arithmetic pass a looser one.
constexpr float kTol = 1e-4f;

::testing::AssertionResult Near(const Vec3& a, const Vec3& b, float tol = kTol) {
    // Measures the length of the difference, not one axis at a time. A NaN in either vector makes
    // the comparison false, so it ends as a failure and cannot slip through.
    if (glm::length(a - b) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs ("
                                         << b.x << ", " << b.y << ", " << b.z << ")";
}

// Two quaternions are the same rotation when they move every basis vector alike.
::testing::AssertionResult SameRotation(const Quat& a, const Quat& b, float tol = kTol) {
    // A rotation is linear, so agreeing on the three axes means agreeing everywhere. Comparing
    // moved vectors and not components also lets q and -q count as equal, which they must, being
    // one rotation.
    for (const Vec3 v : {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)}) {
        auto r = Near(a * v, b * v, tol);
        if (!r)
            return r;
    }
    return ::testing::AssertionSuccess();
}

// ---- rotation conventions -------------------------------------------------------------------

struct EulerCase {
    const char* name;
    // Pitch about x, yaw about y and roll about z, in that order.
    Vec3 degrees;
    Vec3 input;
    Vec3 expected;
};

TEST(PlatformMath, EulerFollowsTheWorldConventions) {
    const float s50 = std::sin(50 * math::kDeg2Rad), c50 = std::cos(50 * math::kDeg2Rad);
    // The last three rows pin the order, since swapping the two turns gives another answer. For "x
    // before y", pitch leaves (1, 0, 0) alone and yaw takes it to (0, 0, -1); with yaw first, the
    // pitch would then carry it on to (0, 1, 0).
    const std::vector<EulerCase> cases = {
        {"yaw turns forward to right", {0, 90, 0}, {0, 0, 1}, {1, 0, 0}},
        {"pitch turns forward down", {50, 0, 0}, {0, 0, 1}, {0, -s50, c50}},
        {"pitch turns up to forward", {90, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"roll turns right to up", {0, 0, 90}, {1, 0, 0}, {0, 1, 0}},
        {"negative yaw turns forward to left", {0, -90, 0}, {0, 0, 1}, {-1, 0, 0}},
        // Order: z first, then x, then y.
        {"x before y", {90, 90, 0}, {1, 0, 0}, {0, 0, -1}},
        {"z before x", {90, 0, 90}, {1, 0, 0}, {0, 0, 1}},
        {"z before y", {0, 90, 90}, {1, 0, 0}, {0, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both overloads, the vector and the three floats, have to agree with the table.
        EXPECT_TRUE(Near(math::Euler(c.degrees) * c.input, c.expected));
        EXPECT_TRUE(Near(math::Euler(c.degrees.x, c.degrees.y, c.degrees.z) * c.input, c.expected));
    }
}

TEST(PlatformMath, EulerAnglesReadsBackTheAnglesInRange) {
    struct Case {
        Vec3 in, out;
    };
    // Pitch stays well inside +-90 here because only then do the angles have a single answer to
    // compare with. A pitch of 100 alone, for example, is the same rotation as {80, 180, 180}, and
    // either could be read back.
    const std::vector<Case> cases = {
        {{10, 20, 30}, {10, 20, 30}},     {{-10, -20, -30}, {350, 340, 330}},
        {{0, 400, 0}, {0, 40, 0}},        {{0, 0, 0}, {0, 0, 0}},
        {{45, 180, 270}, {45, 180, 270}}, {{80, 300, 10}, {80, 300, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in.x << "," << c.in.y << "," << c.in.z);
        const Vec3 e = math::EulerAngles(math::Euler(c.in));
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(e[i], 0.0f);
            EXPECT_LT(e[i], 360.0f);
            // 359.99.. and 0 are the same angle.
            const float d = std::fmod(std::fabs(e[i] - c.out[i]), 360.0f);
            // Takes the distance round the circle: 359.995 against an expected 0 gives d =
            // 359.995, and 360 - d = 0.005 passes.
            EXPECT_LT(std::min(d, 360.0f - d), 1e-2f) << "axis " << i << " gave " << e[i];
        }
    }
}

// Compares rotations and not angles, as at +-90 pitch yaw and roll turn about the same line and
// only their combination is fixed. {90, 30, 40} is the same rotation as {90, -10, 0}, so any such
// split is a right answer.
TEST(PlatformMath, EulerAnglesInvertsEulerEvenNearStraightUpOrDown) {
    // Angles near and at +-90 pitch, where the decomposition is least stable.
    const std::vector<Vec3> cases = {
        {89.5f, 30, 40}, {-89.5f, 30, 40}, {89.9f, 120, -70}, {90, 30, 0},     {-90, 200, 0},
        {90, 30, 40},    {89.99f, 50, 20}, {-89.98f, 10, 80}, {60, -135, 170}, {-45, 10, -100},
    };
    for (const Vec3& d : cases) {
        SCOPED_TRACE(testing::Message() << d.x << "," << d.y << "," << d.z);
        const Quat q = math::Euler(d);
        const Vec3 e = math::EulerAngles(q);
        EXPECT_TRUE(SameRotation(math::Euler(e), q, 1e-3f));
    }
}

// The directions are mostly not of unit length, so the result must not depend on their length.
// Forward has to match the normalised direction and the quaternion itself has to stay a unit one.
TEST(PlatformMath, LookRotationPointsForwardAlongTheDirectionWithWorldUp) {
    const std::vector<Vec3> dirs = {{0, 0, 5}, {1, 0, 0},     {-3, 0, -3},
                                    {1, 2, 3}, {0, -1, 0.5f}, {0, 1, 0}};
    for (const Vec3& d : dirs) {
        SCOPED_TRACE(testing::Message() << d.x << "," << d.y << "," << d.z);
        const Quat q = math::LookRotation(d);
        EXPECT_NEAR(glm::length(q), 1.0f, kTol);
        EXPECT_TRUE(Near(q * Vec3(0, 0, 1), glm::normalize(d)));
        const Vec3 up = q * Vec3(0, 1, 0);
        EXPECT_NEAR(glm::dot(up, glm::normalize(d)), 0.0f, kTol);
        // Straight up has no horizontal part to say which way right should point, and its up
        // vector lies level, so these two checks would not hold for {0, 1, 0}.
        if (std::fabs(d.x) + std::fabs(d.z) > 0) {
            // Right stays level and up leans towards world up: no roll.
            EXPECT_NEAR((q * Vec3(1, 0, 0)).y, 0.0f, kTol);
            EXPECT_GT(up.y, 0.0f);
        }
    }
    EXPECT_TRUE(SameRotation(math::LookRotation(Vec3(0, 0, 1)), math::Identity()));
    EXPECT_TRUE(SameRotation(math::LookRotation(Vec3(1, 0, 0)), math::Euler(0, 90, 0)));
    // A zero direction cannot be normalised; it has to give the identity and not NaN.
    EXPECT_TRUE(SameRotation(math::LookRotation(Vec3(0)), math::Identity()));
}

// Halfway is the one inner point checked, because there a normalised linear blend lands exactly on
// the half angle; elsewhere it only comes close to an even turn. In the last case the quaternions
// for 170 and -170 have a negative dot product, and adding them unflipped would cancel the y parts
// and give 0 degrees, not 180.
TEST(PlatformMath, NlerpTakesTheShorterArcAndNormalises) {
    const Quat a = math::Identity();
    const Quat b = math::Euler(0, 90, 0);
    EXPECT_TRUE(SameRotation(math::Nlerp(a, b, 0), a));
    EXPECT_TRUE(SameRotation(math::Nlerp(a, b, 1), b));
    const Quat half = math::Nlerp(a, b, 0.5f);
    EXPECT_NEAR(glm::length(half), 1.0f, kTol);
    EXPECT_TRUE(SameRotation(half, math::Euler(0, 45, 0)));
    // -b is the same rotation; the blend must not swing the long way round.
    const Quat viaNegated = math::Nlerp(a, -b, 0.5f);
    EXPECT_NEAR(glm::length(viaNegated), 1.0f, kTol);
    EXPECT_TRUE(SameRotation(viaNegated, math::Euler(0, 45, 0)));
    // From 170 to -170 degrees the short way passes 180, not 0.
    EXPECT_TRUE(SameRotation(math::Nlerp(math::Euler(0, 170, 0), math::Euler(0, -170, 0), 0.5f),
                             math::Euler(0, 180, 0)));
}

// ---- transforms -----------------------------------------------------------------------------

class PlatformTransform : public ::testing::Test {
  protected:
    PlatformTransform() { e.log.SetEcho(false); }
    // The object belongs to e.scene, and the tests hold only references to its transform. With no
    // parent given it becomes a root.
    Transform& Make(const std::string& name, Transform* parent = nullptr) {
        return e.scene.CreateObject(name, parent)->transform();
    }
    // The test framework builds a new fixture for each test, so no objects carry over from one
    // test to the next.
    Engine e;
};

TEST_F(PlatformTransform, WorldPoseComposesParentTranslationRotationAndScale) {
    Transform& p = Make("p");
    p.SetLocalPosition(Vec3(1, 2, 3));
    p.SetLocalRotation(math::Euler(0, 90, 0));
    p.SetLocalScale(Vec3(2));
    Transform& c = Make("c", &p);
    c.SetLocalPosition(Vec3(0, 0, 1));
    c.SetLocalRotation(math::Euler(0, 90, 0));
    c.SetLocalScale(Vec3(0.5f, 1, 3));

    // The parent scales (0, 0, 1) to (0, 0, 2), its yaw turns that to (2, 0, 0), and its position
    // (1, 2, 3) is added last. Any other order gives a different point.
    EXPECT_TRUE(Near(c.position(), Vec3(3, 2, 3)));
    EXPECT_TRUE(SameRotation(c.rotation(), math::Euler(0, 180, 0)));
    EXPECT_TRUE(Near(c.forward(), Vec3(0, 0, -1)));
    EXPECT_TRUE(Near(c.right(), Vec3(-1, 0, 0)));
    EXPECT_TRUE(Near(c.up(), Vec3(0, 1, 0)));
    // Scales multiply axis by axis down the tree: 2 * (0.5, 1, 3).
    EXPECT_TRUE(Near(c.lossyScale(), Vec3(1, 2, 6)));
    EXPECT_TRUE(Near(c.eulerAngles(), Vec3(0, 180, 0), 1e-2f));

    const Vec3 local(1, -2, 0.5f);
    const Vec3 world = c.TransformPoint(local);
    EXPECT_TRUE(Near(c.InverseTransformPoint(world), local));
    EXPECT_TRUE(Near(c.TransformDirection(Vec3(0, 0, 1)), c.forward()));

    // The world setters must undo the parent's pose before storing. Here the offset (-5, 3, 3) is
    // turned back by 90 degrees and halved, which leaves a local position of (-1.5, 1.5, -2.5).
    c.SetPosition(Vec3(-4, 5, 6));
    EXPECT_TRUE(Near(c.position(), Vec3(-4, 5, 6)));
    c.SetRotation(math::Euler(10, 20, 30));
    EXPECT_TRUE(SameRotation(c.rotation(), math::Euler(10, 20, 30)));
    c.SetEulerAngles(Vec3(0, 450, 0));
    EXPECT_TRUE(SameRotation(c.rotation(), math::Euler(0, 90, 0)));
    // 450 degrees is 90, which the parent already supplies, so nothing is left for the local
    // rotation.
    EXPECT_TRUE(SameRotation(c.localRotation(), math::Identity()));
}

TEST_F(PlatformTransform, WorldRotationFollowsEveryChangeAboveIt) {
    Transform& top = Make("top");
    Transform& mid = Make("mid", &top);
    Transform& low = Make("low", &mid);
    Transform& other = Make("other");
    low.SetLocalRotation(math::Euler(0, 0, 30));
    const Quat first = low.rotation();  // read once, so later reads could reuse it
    EXPECT_TRUE(SameRotation(first, math::Euler(0, 0, 30)));
    // Each change is a plain field write or a re-parent; every read must see it.
    struct Step {
        const char* name;
        std::function<void()> change;
    };
    // Steps run in order on the same tree. "old parent turned" comes while low is under other, so
    // it must have no effect on low, and the turn shows up only in the next step, when low goes
    // back under mid.
    const std::vector<Step> steps = {
        {"grandparent turned", [&] { top.SetLocalRotation(math::Euler(0, 90, 0)); }},
        {"parent turned", [&] { mid.SetLocalRotation(math::Euler(45, 0, 0)); }},
        {"own rotation", [&] { low.SetLocalRotation(math::Euler(0, 0, -60)); }},
        {"moved under another parent", [&] { low.SetParent(&other, false); }},
        {"new parent turned", [&] { other.SetLocalRotation(math::Euler(10, 20, 30)); }},
        {"old parent turned", [&] { mid.SetLocalRotation(math::Euler(0, 0, 90)); }},
        {"back under the old one", [&] { low.SetParent(&mid, false); }},
        {"to the root", [&] { low.SetParent(nullptr, false); }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.change();
        // Rebuilds the world rotation from local values alone, putting each parent's rotation on
        // the left because it is applied after the child's.
        Quat expected = low.localRotation();
        for (const Transform* t = low.parent(); t; t = t->parent())
            expected = t->localRotation() * expected;
        EXPECT_TRUE(SameRotation(low.rotation(), expected));
        EXPECT_TRUE(Near(low.forward(), expected * Vec3(0, 0, 1)));
    }
}

// The version says when a kept world pose may have changed: after a write of a new value to
// the transform or to any parent above it, or a new parent; never after a write of the value it
// already had, nor after a change beside or below it.
TEST_F(PlatformTransform, VersionChangesExactlyWhenTheWorldPoseMayHave) {
    Transform& top = Make("top");
    Transform& mid = Make("mid", &top);
    Transform& low = Make("low", &mid);
    Transform& tip = Make("tip", &low);
    Transform& sibling = Make("sibling", &mid);
    Transform& other = Make("other");
    const std::vector<Transform*> all = {&top, &mid, &low, &tip, &sibling, &other};
    // The starting values differ from those the steps write, since a write of an equal value must
    // leave the version alone and a step would then test nothing.
    for (Transform* t : all) {
        t->SetLocalPosition(Vec3(1, -2, 0.5f));
        t->SetLocalRotation(math::Euler(10, 20, 30));
        t->SetLocalScale(Vec3(1.5f, 0.5f, 2));
    }
    // The world position by matrices, a different arithmetic from the kept pose's.
    auto matrixPosition = [](const Transform& t) {
        Mat4 m(1);
        for (const Transform* a = &t; a; a = a->parent())
            m = glm::translate(Mat4(1), a->localPosition()) * glm::mat4_cast(a->localRotation()) *
                glm::scale(Mat4(1), a->localScale()) * m;
        // The last column of the product is the world position. Only that is compared: turned
        // children under uneven scales give the matrix a shear, which a separate rotation and
        // scale cannot express.
        return Vec3(m[3]);
    };
    struct Step {
        const char* name;
        std::function<void()> change;
        std::vector<const Transform*> changed;  // whose versions must change; the rest must not
    };
    // The lists follow the tree as it stands at each step, so a moved mid counts low and tip only
    // while low is under it. Going back under mid with the world pose kept still counts as a
    // change for low and tip, because the parent is new.
    const std::vector<Step> steps = {
        {"own position set", [&] { low.SetLocalPosition(Vec3(0, 3, 0)); }, {&low, &tip}},
        {"own rotation and scale set",
         [&] {
             low.SetLocalRotation(math::Euler(0, 45, 0));
             low.SetLocalScale(Vec3(2));
         },
         {&low, &tip}},
        {"the same values set again",
         [&] {
             low.SetLocalPosition(Vec3(low.localPosition()));
             low.SetLocalRotation(Quat(low.localRotation()));
             low.SetLocalScale(Vec3(low.localScale()));
         },
         {}},
        {"parent moved",
         [&] { mid.SetLocalPosition(Vec3(4, 0, 0)); },
         {&mid, &low, &tip, &sibling}},
        {"grandparent turned",
         [&] { top.SetLocalRotation(math::Euler(0, 90, 0)); },
         {&top, &mid, &low, &tip, &sibling}},
        {"grandparent scaled, twice before a read",
         [&] {
             top.SetLocalScale(Vec3(3));
             top.SetLocalScale(Vec3(0.5f));
         },
         {&top, &mid, &low, &tip, &sibling}},
        {"a sibling moved", [&] { sibling.SetLocalPosition(Vec3(9)); }, {&sibling}},
        {"a leaf placed by world position", [&] { tip.SetPosition(Vec3(7, 7, 7)); }, {&tip}},
        {"under another parent, local values kept",
         [&] { low.SetParent(&other, false); },
         {&low, &tip}},
        {"the old parent moved", [&] { mid.SetLocalPosition(Vec3(-4, 0, 0)); }, {&mid, &sibling}},
        {"the new parent moved",
         [&] { other.SetLocalPosition(Vec3(0, 0, 8)); },
         {&other, &low, &tip}},
        {"back under the old one, world pose kept",
         [&] { low.SetParent(&mid, true); },
         {&low, &tip}},
        {"the same parent again", [&] { low.SetParent(&mid, true); }, {}},
        {"to the root", [&] { low.SetParent(nullptr, false); }, {&low, &tip}},
        {"a root moved", [&] { low.SetLocalPosition(Vec3(1, 2, 3)); }, {&low, &tip}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // All versions are taken before the change, including those of transforms that must not
        // react.
        std::vector<std::uint64_t> before;
        for (const Transform* t : all)
            before.push_back(t->version());
        s.change();
        for (size_t i = 0; i < all.size(); ++i) {
            const Transform& t = *all[i];
            SCOPED_TRACE(t.gameObject().name);
            const bool want = std::find(s.changed.begin(), s.changed.end(), &t) != s.changed.end();
            // Checks both directions, a missed change and a needless one. Only a difference is
            // asked for, not by how much the version moves.
            EXPECT_EQ(t.version() != before[i], want);
            EXPECT_TRUE(Near(t.position(), matrixPosition(t), 1e-3f));
            // Read again, the version holds still.
            EXPECT_EQ(t.version(), t.version());
        }
    }
}

// The world pose is kept between reads. After any change, written to a field or made by a
// call, every read must give exactly what a fresh walk up the parents gives.
TEST_F(PlatformTransform, WorldPoseFollowsEveryChangeExactly) {
    Transform& top = Make("top");
    Transform& mid = Make("mid", &top);
    Transform& low = Make("low", &mid);
    Transform& other = Make("other");
    Transform& sibling = Make("sibling", &mid);
    for (Transform* t : {&top, &mid, &low, &other}) {
        t->SetLocalPosition(Vec3(1, -2, 0.5f));
        t->SetLocalRotation(math::Euler(10, 20, 30));
        t->SetLocalScale(Vec3(1.5f, 0.5f, 2));
    }
    struct Walk {
        Vec3 position;
        Quat rotation;
        Vec3 scale;
    };
    // The walk up the parents, the arithmetic as it was before anything was kept.
    auto walk = [](const Transform& t) {
        std::vector<const Transform*> chain;
        for (const Transform* a = &t; a; a = a->parent())
            chain.push_back(a);
        // Position starts from the transform's own local value, rotation and scale from the
        // root's, matching the directions of the two loops.
        Walk w{t.localPosition(), chain.back()->localRotation(), chain.back()->localScale()};
        for (size_t i = 1; i < chain.size(); ++i) {
            const Transform& a = *chain[i];
            w.position = a.localPosition() + a.localRotation() * (a.localScale() * w.position);
        }
        // The test lowers i before the body runs, so a chain of three visits 1 and then 0. For a
        // root the loop does not run, and its local rotation is used as it is, without
        // normalising.
        for (size_t i = chain.size() - 1; i-- > 0;) {
            w.rotation = glm::normalize(w.rotation * chain[i]->localRotation());
            w.scale = w.scale * chain[i]->localScale();
        }
        return w;
    };
    struct Step {
        const char* name;
        std::function<void()> change;
    };
    const std::vector<Step> steps = {
        {"nothing changed", [] {}},
        {"parent moved", [&] { mid.SetLocalPosition(mid.localPosition() + Vec3(3, 0, 0)); }},
        {"parent turned", [&] { mid.SetLocalRotation(math::Euler(0, 90, 0)); }},
        {"parent scaled",
         [&] { mid.SetLocalScale(Vec3(mid.localScale().x, mid.localScale().y, 4)); }},
        {"grandparent moved", [&] { top.SetLocalPosition(Vec3(-5, 1, 2)); }},
        {"grandparent turned", [&] { top.SetLocalRotation(math::Euler(45, 0, 10)); }},
        {"grandparent scaled", [&] { top.SetLocalScale(Vec3(3)); }},
        {"own fields written",
         [&] {
             low.SetLocalPosition(Vec3(low.localPosition().x, 7, low.localPosition().z));
             low.SetLocalRotation(math::Euler(0, 0, -60));
             low.SetLocalScale(Vec3(0.25f));
         }},
        {"a sibling moved", [&] { sibling.SetLocalPosition(Vec3(9)); }},
        {"a value written again as it was",
         [&] { mid.SetLocalPosition(Vec3(mid.localPosition())); }},
        {"placed by world pose",
         [&] {
             // The walk reads the local values these setters stored, so this checks that the kept
             // pose agrees with them, not that the position comes out as exactly (4, 5, 6).
             low.SetPosition(Vec3(4, 5, 6));
             low.SetRotation(math::Euler(5, 6, 7));
         }},
        {"parent placed by world pose", [&] { mid.SetPosition(Vec3(-1, 0, 3)); }},
        {"moved under another parent, local values kept", [&] { low.SetParent(&other, false); }},
        {"the new parent turned", [&] { other.SetLocalRotation(math::Euler(30, 60, 90)); }},
        {"the old parent moved", [&] { mid.SetLocalPosition(Vec3(100)); }},
        {"back under the old one, world pose kept", [&] { low.SetParent(&mid, true); }},
        {"the parent to the root", [&] { mid.SetParent(nullptr, false); }},
        {"to the root", [&] { low.SetParent(nullptr, true); }},
        {"a root's own fields", [&] { low.SetLocalPosition(Vec3(1, 2, 3)); }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // Read first, so a value kept from before the change would show.
        (void)low.position();
        (void)sibling.position();
        (void)mid.rotation();
        s.change();
        // sibling shares the parent of low at first and stays under mid throughout, so it shows
        // whether a change above reaches more than one branch.
        for (const Transform* t : {&low, &mid, &top, &sibling}) {
            SCOPED_TRACE(t->gameObject().name);
            const Walk w = walk(*t);
            // The first read may have to work the pose out anew and the second may reuse it; both
            // must match the walk.
            for (int repeat = 0; repeat < 2; ++repeat) {
                EXPECT_EQ(t->position(), w.position);
                EXPECT_EQ(t->rotation(), w.rotation);
                EXPECT_EQ(t->lossyScale(), w.scale);
            }
            EXPECT_EQ(t->forward(), w.rotation * Vec3(0, 0, 1));
        }
    }
}

TEST_F(PlatformTransform, SetParentKeepsWorldPoseOrLocalValues) {
    // The second pass makes another p and c under the same names in the same scene, which does no
    // harm as the test goes by reference and not by name.
    for (const bool stays : {true, false}) {
        SCOPED_TRACE(stays ? "world position stays" : "local values stay");
        Transform& p = Make("p");
        p.SetLocalPosition(Vec3(10, 0, 0));
        p.SetLocalRotation(math::Euler(0, 90, 0));
        p.SetLocalScale(Vec3(2));
        Transform& c = Make("c");
        c.SetLocalPosition(Vec3(1, 2, 3));
        c.SetLocalRotation(math::Euler(0, 0, 30));
        c.SetLocalScale(Vec3(4));
        const Vec3 wp = c.position();
        const Quat wr = c.rotation();

        c.SetParent(&p, stays);
        ASSERT_EQ(c.parent(), &p);
        ASSERT_EQ(p.childCount(), 1);
        EXPECT_EQ(p.GetChild(0), &c);
        if (stays) {
            EXPECT_TRUE(Near(c.position(), wp));
            EXPECT_TRUE(SameRotation(c.rotation(), wr));
            EXPECT_TRUE(Near(c.lossyScale(), Vec3(4)));
            // Keeping a world scale of 4 under a parent scaled by 2 means the local scale has to
            // become 2.
            EXPECT_TRUE(Near(c.localScale(), Vec3(2)));
        } else {
            EXPECT_TRUE(Near(c.localPosition(), Vec3(1, 2, 3)));
            EXPECT_TRUE(SameRotation(c.localRotation(), math::Euler(0, 0, 30)));
            EXPECT_TRUE(Near(c.localScale(), Vec3(4)));
            // The local (1, 2, 3) is doubled to (2, 4, 6), turned by the parent's yaw to (6, 4,
            // -2) and moved by 10 along x.
            EXPECT_TRUE(Near(c.position(), Vec3(10 + 6, 4, -2)));
        }

        // Back to the root: the world pose is kept when asked.
        const Vec3 before = c.position();
        // Asks for the world pose in both passes. A root has nothing above it, so its local
        // position must then equal the world position it had.
        c.SetParent(nullptr, true);
        EXPECT_EQ(c.parent(), nullptr);
        EXPECT_EQ(p.childCount(), 0);
        EXPECT_TRUE(Near(c.position(), before));
        EXPECT_TRUE(Near(c.localPosition(), before));
    }
}

TEST_F(PlatformTransform, SetParentRefusesCycles) {
    Transform& a = Make("a");
    Transform& b = Make("b", &a);
    Transform& c = Make("c", &b);
    // c is below a, so accepting this would close a loop, and a walk that follows parent() until
    // null would never end. The call has to leave the tree as it was.
    a.SetParent(&c);
    EXPECT_EQ(a.parent(), nullptr);
    // The shortest possible loop, a transform under itself.
    a.SetParent(&a);
    EXPECT_EQ(a.parent(), nullptr);
    EXPECT_EQ(c.root(), &a);
    EXPECT_TRUE(c.IsChildOf(a));
    EXPECT_FALSE(a.IsChildOf(c));
}

// Two objects are named B, one under A and one directly under root, so a search that went deeper
// than the path says could return the wrong one.
TEST_F(PlatformTransform, FindFollowsSlashSeparatedNames) {
    Transform& root = Make("root");
    Transform& a = Make("A", &root);
    Transform& b = Make("B", &a);
    Transform& b2 = Make("B", &root);
    EXPECT_EQ(root.Find("A"), &a);
    EXPECT_EQ(root.Find("A/B"), &b);
    EXPECT_EQ(root.Find("B"), &b2);  // direct children only: not A/B
    EXPECT_EQ(a.Find("B"), &b);
    // The misses fail at different places: the last name, the first name, and a name below an
    // object with no children.
    EXPECT_EQ(root.Find("A/C"), nullptr);
    EXPECT_EQ(root.Find("C/B"), nullptr);
    EXPECT_EQ(root.Find("A/B/C"), nullptr);
}

}  // namespace
}  // namespace cf
