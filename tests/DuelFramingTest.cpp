#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "AutoplayRun.h"
#include "GameHarness.h"
#include "bots/EnemyBot.h"
#include "core/GameUI.h"
#include "platform/Animator.h"
#include "platform/Camera.h"
#include "platform/Math3D.h"
#include "platform/Screen.h"
#include "presentation/GameCamera.h"

namespace cf {
namespace {

// The back-off along the line of sight: a point above the camera's axis comes down the
// picture to the asked line and no lower; one already low enough asks for nothing.
TEST(DuelFramingTest, BackingOffBringsAHighPointDownToTheLine) {
    const Vec3 eye(0, 12, -10);
    const Quat look = math::Euler(45, 0, 0);
    const Vec3 forward = look * Vec3(0, 0, 1), up = look * Vec3(0, 1, 0);
    const float tanHalf = std::tan(30 * math::kDeg2Rad);
    auto fromTop = [&](const Vec3& from, const Vec3& p) {
        const float y = glm::dot(p - from, up) / (glm::dot(p - from, forward) * tanHalf);
        return (1 - y) / 2;
    };
    const Vec3 risen(0, 9 + GameCamera::kDuelHeadroom, 3);
    for (const float line : {0.08f, 0.12f, 0.16f}) {
        const float back = GameCamera::BackOffToShow(eye, forward, up, 60, risen, line);
        ASSERT_GT(back, 0) << line;
        EXPECT_NEAR(fromTop(eye - forward * back, risen), line, 1e-4) << line;
    }
    EXPECT_GT(GameCamera::BackOffToShow(eye, forward, up, 60, risen, 0.16f),
              GameCamera::BackOffToShow(eye, forward, up, 60, risen, 0.08f));
    // On the ground ahead: already in the lower part of the picture.
    EXPECT_EQ(GameCamera::BackOffToShow(eye, forward, up, 60, Vec3(0, 0, 5), 0.15f), 0);
    // Behind the camera: as far as it goes, never more.
    EXPECT_EQ(GameCamera::BackOffToShow(eye, forward, up, 60, Vec3(0, 40, -12), 0.15f),
              GameCamera::kMostDuelBack);
}

// Autoplay on a notched 390 x 844 phone: while a track duel lifts its figures (from the duel's
// start to its blow), their heads show below the HUD's top bar; the camera comes back to its
// anchor once the duel is over, and the seeded play is what it is on any screen.
TEST(DuelFramingTest, RisenDuelFiguresStayBelowTheTopBarOnANotchedPhone) {
    test::TempDir dir;
    const GameOptions o = test::OptionsOnScreen(dir.str(), 390, 844, Screen::Insets{0, 47, 0, 34});
    AutoplayOptions ap;
    ap.seed = 7;
    ap.levels = 3;
    int risenFrames = 0, backedOff = 0, settledAfter = 0;
    float lowestTop = 1;  // the highest head seen, as a fraction from the top
    ap.beforeFrame = [&](Game& g) {
        const Camera* view = Camera::main();
        const GameUI* ui = GameUI::Instance();
        GameCamera* cam = GameCamera::Instance();
        if (!view || !ui || !cam)
            return;
        bool duel = false;
        for (EnemyBot* enemy : g.engine().scene.FindAll<EnemyBot>()) {
            const Animator* a = enemy->gameObject().GetComponentInChildren<Animator>();
            const Vec3 feet = enemy->transform().position();
            // Rising or up, before the blow turns it into a ragdoll.
            if (!enemy->isFight || !enemy->isBotRunner || feet.y < 1 || !a || !a->enabled())
                continue;
            const Vec3 head = feet + Vec3(0, 2.0f, 0);
            const Vec3 at = view->WorldToScreenPoint(head);
            // A figure left up there when its opponent was gone, once the crowd ran past it, is
            // behind the camera: not in the picture.
            if (at.z <= 0)
                continue;
            duel = true;
            ++risenFrames;
            const float fromTop = 1 - at.y / static_cast<float>(view->pixelHeight());
            lowestTop = std::min(lowestTop, fromTop);
            EXPECT_GT(fromTop, ui->TopBarBottom())
                << "frame " << g.engine().time.frame << ": a duel figure behind the top bar";
        }
        backedOff += duel && cam->duelBack() > 0 ? 1 : 0;
        settledAfter += !duel && cam->duelBack() == 0 ? 1 : 0;
    };
    const AutoplayResult result = RunAutoplay(o, ap, nullptr);
    ASSERT_TRUE(result.errors.empty()) << result.errors.front();
    EXPECT_GT(risenFrames, 10) << "no track duel was seen";
    EXPECT_GT(backedOff, 0);
    EXPECT_GT(settledAfter, 0);
    EXPECT_LT(lowestTop, 0.5f) << "the figures still show high in the picture";
}

}  // namespace
}  // namespace cf
