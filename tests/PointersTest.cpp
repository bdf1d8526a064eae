/*
 * Steps an engine through fixed frames and checks which arrows of a row are lit at given times,
 * and which way a lone arrow faces as the camera moves. The fixture owns the engine, and gtest
 * builds a new fixture for each test, so scenes do not mix. A row comes back inactive: a test
 * activates it, advances time, then reads the colours.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Math3D.h"
#include "presentation/ArrowTutorial.h"
#include "presentation/PointersAnimation.h"

namespace cf {
namespace {

// Frames of 0.1 s: exact enough that waits of 0.5 s land on whole frames.
constexpr double kDt = 0.1;

class PointersTest : public ::testing::Test {
  protected:
    PointersTest() { e.log.SetEcho(false); }
    // The row stays inactive while the delay and the arrows are filled in, so activation finds
    // them complete. The caller activates it.
    PointersAnimation* Row(int arrows, float delay) {
        GameObject* row = e.scene.CreateObject("Pointers");
        row->SetActive(false);
        auto* p = row->AddComponent<PointersAnimation>();
        p->delayTime = delay;
        for (int i = 0; i < arrows; ++i)
            p->arrowImages.emplace_back(
                e.scene.CreateObject("Arrow", &row->transform())->AddComponent<SpriteRenderer>());
        return p;
    }
    // Indices of the lit arrows.
    static std::vector<int> Lit(const PointersAnimation& p) {
        std::vector<int> out;
        // An arrow counts as lit when red and alpha equal the flashing colour; green and blue are
        // not compared.
        for (size_t i = 0; i < p.arrowImages.size(); ++i)
            if (p.arrowImages[i]->color.r == p.flashingColorArrow.r &&
                p.arrowImages[i]->color.a == p.flashingColorArrow.a)
                out.push_back(static_cast<int>(i));
        return out;
    }
    void Seconds(double s) {
        // Rounding matters: 1.5 - 1.3 divided by 0.1 comes out just under 2, and plain truncation
        // would drop a frame.
        for (int i = 0; i < static_cast<int>(std::lround(s / kDt)); ++i)
            e.Frame(kDt);
    }

    Engine e;
};

TEST_F(PointersTest, ThreeLightsChaseAlongTheRowStaggered) {
    PointersAnimation* p = Row(4, 0.5f);
    p->gameObject().SetActive(true);
    EXPECT_EQ(Lit(*p), std::vector<int>({0})) << "at 0 s";
    // (time, lit arrows): the second light starts at 1.3 s, the third at 2.8 s.
    const std::vector<std::pair<double, std::vector<int>>> timeline = {
        {0.5, {1}}, {1.0, {2}}, {1.3, {0, 2}}, {1.5, {0, 3}}, {2.0, {0, 1}},
    };
    // The table holds absolute times, so each step advances by the difference from the entry
    // before. At 2.0 s the first light has wrapped to arrow 0, and the second, started at 1.3 s,
    // moved on to arrow 1 at 1.8 s.
    double now = 0;
    for (const auto& [t, lit] : timeline) {
        Seconds(t - now);
        now = t;
        EXPECT_EQ(Lit(*p), lit) << "at " << t << " s";
    }
}

TEST_F(PointersTest, OneArrowStaysLitAndReEnablingStartsOver) {
    PointersAnimation* one = Row(1, 0.5f);
    one->gameObject().SetActive(true);
    Seconds(3.0);
    EXPECT_EQ(Lit(*one), std::vector<int>({0}));

    PointersAnimation* p = Row(4, 0.5f);
    p->gameObject().SetActive(true);
    Seconds(1.0);
    p->gameObject().SetActive(false);
    p->gameObject().SetActive(true);
    EXPECT_EQ(Lit(*p), std::vector<int>({0}));
    // Had the earlier run carried on, 1.5 s in total would show arrows 0 and 3.
    Seconds(0.5);
    EXPECT_EQ(Lit(*p), std::vector<int>({1})) << "one light again, from arrow 0";

    // An empty row has nothing to compare; running the frames without a crash is the check.
    PointersAnimation* none = Row(0, 0.5f);
    none->gameObject().SetActive(true);
    Seconds(1.0);
}

TEST_F(PointersTest, ArrowTurnsToTheCameraWithoutTilting) {
    GameObject* cam = e.scene.CreateObject("Main Camera");
    cam->tag = "MainCamera";
    cam->AddComponent<Camera>();
    cam->transform().SetPosition(Vec3(0, 0, -10));
    GameObject* arrow = e.scene.CreateObject("Arrow");
    arrow->AddComponent<ArrowTutorial>();
    e.Frame(kDt);
    EXPECT_LT(glm::length(arrow->transform().forward() - Vec3(0, 0, -1)), 1e-5f);
    // Raising the camera by 30 leaves the expected direction at (0, 0, -1), because the height
    // difference is left out of the turn.
    cam->transform().SetPosition(Vec3(0, 30, -10));
    e.Frame(kDt);
    EXPECT_LT(glm::length(arrow->transform().forward() - Vec3(0, 0, -1)), 1e-5f) << "no tilt";
    cam->transform().SetPosition(Vec3(10, 5, 0));
    e.Frame(kDt);
    EXPECT_LT(glm::length(arrow->transform().forward() - Vec3(1, 0, 0)), 1e-5f);
}

}  // namespace
}  // namespace cf
