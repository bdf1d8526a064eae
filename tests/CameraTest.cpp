/*
 * Checks the camera's timed glides and turns, its glue to an anchor and its smoothed offset
 * follow, one 1/60 s frame at a time. A call on GameCamera starts a routine and leaves its handle
 * in a public field, and later frames advance it. The tests compare the camera's transform with
 * values computed by hand and use the handles to see whether a routine has ended or been replaced.
 */
#include <gtest/gtest.h>

#include "platform/Engine.h"
#include "platform/Math3D.h"
#include "presentation/GameCamera.h"

namespace cf {
namespace {

class CameraTest : public ::testing::Test {
  protected:
    CameraTest() {
        engine.log.SetEcho(false);
        camObj = engine.scene.CreateObject("Camera");
        cam = camObj->AddComponent<GameCamera>();
        target = engine.scene.CreateObject("Target");
        // Gives the engine a previous frame lasting dt. A glide takes its first step inside the
        // call using that time, so the expected fractions below start from dt.
        engine.Frame(dt);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            engine.Frame(dt);
    }
    Vec3 CamPos() const { return camObj->transform().position(); }
    static constexpr double dt = 1.0 / 60;
    Engine engine;
    GameObject* camObj = nullptr;
    GameCamera* cam = nullptr;
    GameObject* target = nullptr;
};

TEST_F(CameraTest, GlideFollowsTheClampedFractionAndLandsExactly) {
    camObj->transform().SetPosition(Vec3(1, 2, 3));
    const Vec3 start(1, 2, 3), goal(4, -2, 10.5f);
    cam->SmoothMoveСam(goal, 0.4f);
    // The first step runs at once with the frame time of the last frame.
    float t = static_cast<float>(dt);
    // At frame 0 the fraction is (1/60) / 0.4 = 1/24, so x is 1 + 3/24 = 1.125. The goal is due
    // after about 24 steps, and the remaining passes check that the camera stays there. The
    // position is checked before advancing because the first step has already run.
    for (int frame = 0; frame < 30; ++frame) {
        const float k = std::min(t / 0.4f, 1.0f);
        if (k >= 1) {
            EXPECT_EQ(CamPos(), goal) << "frame " << frame;
        } else {
            const Vec3 want = start + (goal - start) * k;
            EXPECT_NEAR(CamPos().x, want.x, 1e-4);
            EXPECT_NEAR(CamPos().z, want.z, 1e-4);
        }
        Frames(1);
        // Adds up in float and stops once the duration is reached, so the expected fraction stays
        // at 1.
        if (t < 0.4f)
            t += static_cast<float>(dt);
    }
    EXPECT_FALSE(cam->smoothMoveCamCoroutine.IsRunning());
    EXPECT_EQ(CamPos(), goal);
}

TEST_F(CameraTest, SecondGlideStartsFromWhereTheFirstLeftTheCamera) {
    cam->SmoothMoveСam(Vec3(10, 0, 0), 1.0f);
    // With the immediate first step this makes 30 of 60 steps, so x is near 5 and well inside the
    // bounds below.
    Frames(29);
    const Vec3 mid = CamPos();
    ASSERT_GT(mid.x, 1);
    ASSERT_LT(mid.x, 9);
    // Copied because the second call stores a new handle in the same field, and the copy still
    // refers to the first routine.
    const RoutineHandle first = cam->smoothMoveCamCoroutine;
    cam->SmoothMoveСam(Vec3(0, 5, 0), 0.5f);
    EXPECT_FALSE(first.IsRunning());
    Frames(40);
    EXPECT_EQ(CamPos(), Vec3(0, 5, 0));
}

TEST_F(CameraTest, TurnStartsFromTheFollowedObjectsRotation) {
    target->transform().SetRotation(math::Euler(0, 90, 0));
    cam->followObjectCamera = target;
    const Quat goal = math::Euler(50, 0, 0);
    cam->SmoothRotation(goal, 0.5f);
    // First step: already turning from the object's rotation, not the camera's identity.
    const Quat first = camObj->transform().rotation();
    // One step of dt over 0.5 s is a fraction of 1/30. The absolute value is taken because q and
    // -q are the same rotation. A dot product near 1 means the two match.
    EXPECT_LT(std::fabs(glm::dot(first, math::Nlerp(math::Euler(0, 90, 0), goal, 1.0f / 30))),
              1.0001f);
    EXPECT_GT(std::fabs(glm::dot(first, math::Nlerp(math::Euler(0, 90, 0), goal, 1.0f / 30))),
              0.9999f);
    Frames(30);
    EXPECT_EQ(camObj->transform().rotation(), goal);
    EXPECT_FALSE(cam->smoothRotationCoroutine.IsRunning());
}

// Neither a zero nor a negative duration jumps to the goal: the camera keeps its pose.
TEST_F(CameraTest, ZeroDurationMovesNothing) {
    camObj->transform().SetPosition(Vec3(1, 1, 1));
    cam->SmoothMoveСam(Vec3(9, 9, 9), 0);
    cam->SmoothRotation(math::Euler(0, 45, 0), -1);
    Frames(3);
    EXPECT_EQ(CamPos(), Vec3(1, 1, 1));
    EXPECT_EQ(camObj->transform().rotation(), math::Identity());
}

TEST_F(CameraTest, GlueCopiesTheAnchorEveryFrameAndSurvivesItsDestruction) {
    cam->FixedCamMove(target);
    cam->FixedCamRotation(target);
    // The target moves after both calls, so a match proves that the pose is copied during the
    // frame and not just once at the start.
    target->transform().SetPosition(Vec3(0, 3, 7));
    target->transform().SetRotation(math::Euler(10, 20, 0));
    Frames(1);
    EXPECT_EQ(CamPos(), Vec3(0, 3, 7));
    EXPECT_EQ(camObj->transform().rotation(), target->transform().rotation());
    engine.scene.Destroy(target);
    Frames(3);
    EXPECT_EQ(CamPos(), Vec3(0, 3, 7));
}

TEST_F(CameraTest, OffsetFollowSettlesWithoutOvershootAndTrailsAMovingObject) {
    target->transform().SetPosition(Vec3(2, 0, 5));
    cam->CamMoveOffset(target, Vec3(0, 25, -18));
    // The object's position plus the offset: (2, 0, 5) + (0, 25, -18).
    const Vec3 goal(2, 25, -13);
    float lastDist = glm::length(goal - CamPos());
    for (int i = 0; i < 120; ++i) {
        Frames(1);
        const float d = glm::length(goal - CamPos());
        EXPECT_LE(d, lastDist + 1e-4f);
        EXPECT_LE(CamPos().y, 25 + 1e-4f);  // never past the goal
        lastDist = d;
    }
    EXPECT_NEAR(lastDist, 0, 1e-2);
    for (int i = 0; i < 60; ++i) {
        target->transform().SetPosition(target->transform().position() + Vec3(0, 0, 0.1f));
        Frames(1);
    }
    // How far the camera is behind its moving goal in z. The lower bound equals one frame's
    // movement of 0.1.
    const float lag = target->transform().position().z + (-18) - CamPos().z;
    EXPECT_GT(lag, 0.1f);  // trailing
    EXPECT_LT(lag, 2.0f);  // by roughly the smoothing time times the speed (6 units/s)
}

TEST_F(CameraTest, StopAllActionStopsEveryRoutineAndIsHarmlessBeforeAny) {
    cam->StopAllAction();
    cam->FixedCamMove(target);
    cam->CamMoveOffset(target, Vec3(1));
    cam->SmoothMoveСam(Vec3(5), 1);
    cam->StopAllAction();
    for (const RoutineHandle* h :
         {&cam->fixedMoveCamCoroutine, &cam->cameraMoveOffset, &cam->smoothMoveCamCoroutine})
        EXPECT_FALSE(h->IsRunning());
    // FixedCamRotation was not called in this test, so this handle is still empty.
    EXPECT_FALSE(cam->fixedRotationCamCoroutine);
}

}  // namespace
}  // namespace cf
