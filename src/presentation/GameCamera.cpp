/*
 * Moves and turns the camera through coroutines, with one handle for each kind of move. A public
 * call first ends the routine running under its handle and then starts the new one; routines under
 * different handles run side by side, so two that both write the position compete until one ends
 * or is stopped. The glue and offset-follow routines read the same followObjectCamera each frame,
 * so the last target set steers them all. FrameDuel only records a point and a time; the backing
 * off happens in FixedMoveCamAnim, the one routine that asks DuelFraming.
 */
#include "presentation/GameCamera.h"

#include <algorithm>
#include <cmath>

#include "core/GameUI.h"
#include "persistence/SettingsUtils.h"
#include "platform/Camera.h"
#include "platform/CameraShaker.h"
#include "platform/Canvas.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/Instance.h"
#include "platform/Math3D.h"
#include "platform/MethodArgs.h"
#include "platform/Time.h"

namespace cf {

namespace {
// Between the HUD's top bar and a duel's highest figure, as a fraction of the screen's height.
constexpr float kDuelMargin = 0.03f;
}  // namespace

GameCamera* GameCamera::Instance() {
    return _Instance.Get();
}

// Every public operation by name, for scripts and bindings; an argument is its words
// (objects by scene path, rotations as Euler degrees).
GameCamera::GameCamera() {
    RegisterMethod("ActivateCanvas", [this] { ActivateCanvas(); });
    RegisterMethod("StopAllAction", [this] { StopAllAction(); });
    auto withObject = [this](void (GameCamera::*fn)(GameObject*)) {
        return [this, fn](const std::string& a) {
            MethodArgs w(a);
            GameObject* o = nullptr;
            // The call stands last in the chain, so it runs only after its words have been read
            // and none is left over; otherwise the answer is false and the camera is untouched.
            return w.Object(o) && w.Done() && ((this->*fn)(o), true);
        };
    };
    RegisterMethod("FixedCamMove", withObject(&GameCamera::FixedCamMove));
    RegisterMethod("FixedCamRotation", withObject(&GameCamera::FixedCamRotation));
    auto smoothMove = [this](const std::string& a) {
        MethodArgs w(a);
        Vec3 to(0);
        float speed = 0;
        return w.Vec(to) && w.Float(speed) && w.Done() && (SmoothMoveСam(to, speed), true);
    };
    RegisterMethod("SmoothMoveСam", smoothMove);
    RegisterMethod("SmoothMoveCam", smoothMove);  // the same, typed with a Latin C
    RegisterMethod("SmoothRotation", [this](const std::string& a) {
        MethodArgs w(a);
        Vec3 euler(0);
        float speed = 0;
        return w.Vec(euler) && w.Float(speed) && w.Done() &&
               (SmoothRotation(math::Euler(euler.x, euler.y, euler.z), speed), true);
    });
    RegisterMethod("CamMoveOffset", [this](const std::string& a) {
        MethodArgs w(a);
        GameObject* o = nullptr;
        Vec3 offsetBy(0);
        return w.Object(o) && w.Vec(offsetBy) && w.Done() && (CamMoveOffset(o, offsetBy), true);
    });
    RegisterMethod("ShakerCamera", [this](const std::string& a) {
        MethodArgs w(a);
        float r = 0, m = 0, f1 = 0, f2 = 0;
        return w.Float(r) && w.Float(m) && w.Float(f1) && w.Float(f2) && w.Done() &&
               (ShakerCamera(r, m, f1, f2), true);
    });
}

void GameCamera::Start() {
    ActivateCanvas();
}

// Draws the HUD canvas through the main camera, on a plane 0.5 in front of it. Does nothing while
// there is no GameUI or it has no canvas.
void GameCamera::ActivateCanvas() {
    GameUI* ui = GameUI::Instance();
    if (!ui || !ui->canvasUI)
        return;
    ui->canvasUI->renderMode = RenderMode::ScreenSpaceCamera;
    ui->canvasUI->worldCamera = Camera::main();
    ui->canvasUI->planeDistance = 0.5f;
}

void GameCamera::StopAllAction() {
    for (RoutineHandle* h : {&cameraMoveOffset, &fixedMoveCamCoroutine, &fixedRotationCamCoroutine,
                             &smoothRotationCoroutine, &smoothMoveCamCoroutine})
        if (*h)
            StopCoroutine(*h);
}

// Ends the routine behind this handle before starting the next, so no two of one kind run
// together. The handle is a reference because it must then name the new routine.
void GameCamera::Restart(RoutineHandle& handle, Routine routine) {
    if (handle)
        StopCoroutine(handle);
    handle = StartCoroutine(std::move(routine));
}

void GameCamera::FixedCamMove(GameObject* followObj) {
    Restart(fixedMoveCamCoroutine, FixedMoveCamAnim(Ref<GameObject>(followObj)));
}

void GameCamera::FixedCamRotation(GameObject* followObj) {
    Restart(fixedRotationCamCoroutine, FixedRotationCamAnim(Ref<GameObject>(followObj)));
}

// The speed is the length of the glide in seconds, so a larger value is a slower move.
void GameCamera::SmoothMoveСam(const Vec3& target, float speed) {
    Restart(smoothMoveCamCoroutine, SmoothMoveAnim(target, speed));
}

void GameCamera::SmoothRotation(const Quat& rotation, float speed) {
    Restart(smoothRotationCoroutine, SmoothRotateAnim(rotation, speed));
}

// Target and offset are fields, not arguments of the routine, which reads both each frame. The
// velocity is carried over from an earlier follow.
void GameCamera::CamMoveOffset(GameObject* followObj, const Vec3& locOffset) {
    followObjectCamera = followObj;
    if (cameraMoveOffset)
        StopCoroutine(cameraMoveOffset);
    offset = locOffset;
    cameraMoveOffset = StartCoroutine(CamMoveOffsetAnim());
}

namespace {
const char* const kReduceMotionKey = "reduce_motion";
}

bool GameCamera::ReduceMotion() {
    return Engine::HasCurrent() && Engine::Current().prefs.GetInt(kReduceMotionKey, 0) != 0;
}

void GameCamera::ReduceMotion(bool on) {
    SettingsUtils::SaveToPref(kReduceMotionKey, on ? 1 : 0);
}

void GameCamera::ShakerCamera(float r, float m, float f1, float f2) {
    if (ReduceMotion())
        return;
    if (CameraShaker* shaker = CameraShaker::Instance())
        shaker->ShakeOnce(r, m, f1, f2);
}

// Shows only while FixedMoveCamAnim runs; a second call starts the 2.2 seconds afresh. The point
// is raised from the feet to above the head, since the head is what must clear the bar.
void GameCamera::FrameDuel(const Vec3& risenFeet) {
    duelPoint_ = risenFeet + Vec3(0, kDuelHeadroom, 0);
    duelHold_ = kDuelFrameSeconds;
}

float GameCamera::BackOffToShow(const Vec3& eye, const Vec3& forward, const Vec3& up,
                                float fovDegrees, const Vec3& point, float fromTop) {
    const float tanHalf = std::tan(fovDegrees * 0.5f * math::kDeg2Rad);
    // Going back along the line of sight keeps the point's height over that line and adds to
    // its depth: the least depth that brings it low enough in the picture.
    const float height = glm::dot(point - eye, up);
    const float depth = glm::dot(point - eye, forward);
    // The clamp keeps this at 0.1 or more, so the division below never meets a zero from here.
    const float most = 1 - 2 * std::clamp(fromTop, 0.0f, 0.45f);  // of the half height
    if (height <= 0 || tanHalf <= 0)
        return 0;
    // With a 90 degree view (tanHalf 1), a point 6 above the line of sight at depth 4 and fromTop
    // 0.1, most is 0.8: the point needs a depth of 6 / 0.8 = 7.5, so the answer is 3.5.
    return std::clamp(height / (most * tanHalf) - depth, 0.0f, kMostDuelBack);
}

Vec3 GameCamera::DuelFraming(const Transform& anchor) {
    const float dt = Time::deltaTime();
    float want = 0;
    const Camera* view = gameObject().GetComponent<Camera>();
    if (duelHold_ > 0 && view) {
        duelHold_ -= dt;
        const GameUI* ui = GameUI::Instance();
        const float barBottom = ui ? ui->TopBarBottom() : 0.0f;
        // Measured from the anchor, not from the camera, which already stands duelBack_ behind it;
        // otherwise last frame's back-off would feed into this one's.
        want = BackOffToShow(anchor.position(), anchor.forward(), anchor.up(), view->fieldOfView,
                             duelPoint_, barBottom + kDuelMargin);
        // Never closer again within one duel, so the figures falling back do not pull it in
        // and out.
        want = std::max(want, duelBack_ * (duelHold_ > 0 ? 1.0f : 0.0f));
    }
    // Eased both ways; slower while the player asks for reduced motion.
    const float settle = ReduceMotion() ? 0.6f : 0.2f;
    // Covers dt / settle of the remaining gap: a tenth of it at dt 0.02 and settle 0.2. The min
    // keeps a long frame from overshooting, and the snap below ends the otherwise endless approach
    // to 0.
    duelBack_ += (want - duelBack_) * std::min(1.0f, dt / settle);
    if (duelBack_ < 1e-3f)
        duelBack_ = 0;
    return -anchor.forward() * duelBack_;
}

Routine GameCamera::FixedMoveCamAnim(Ref<GameObject> followObj) {
    followObjectCamera = followObj;
    // A new follow begins without the framing of an earlier one; a FrameDuel made before this
    // point is dropped.
    duelBack_ = 0;
    duelHold_ = 0;
    for (;;) {
        // A destroyed target leaves the camera where it is.
        if (followObjectCamera) {
            const Transform& anchor = followObjectCamera->transform();
            transform().SetPosition(anchor.position() + DuelFraming(anchor));
        }
        co_await NextFrame{};
    }
}

Routine GameCamera::FixedRotationCamAnim(Ref<GameObject> followObj) {
    followObjectCamera = followObj;
    for (;;) {
        if (followObjectCamera)
            transform().SetRotation(followObjectCamera->transform().rotation());
        co_await NextFrame{};
    }
}

Routine GameCamera::SmoothMoveAnim(Vec3 target, float speed) {
    const float duration = speed;
    float t = 0;
    const Vec3 start = transform().position();
    while (t < duration) {
        // Time is added before the position is set, so the first step already moves: 0.1 s into a
        // 0.5 s glide gives k 0.2. A duration of 0 or less skips the loop and leaves the camera in
        // place.
        t += Time::deltaTime();
        const float k = math::Clamp01(t / duration);
        // The last step lands on the target itself, not on a rounded sum.
        transform().SetPosition(k >= 1 ? target : start + (target - start) * k);
        co_await NextFrame{};
    }
}

Routine GameCamera::SmoothRotateAnim(Quat rotation, float speed) {
    const float duration = speed;
    float t = 0;
    // With a followed object the turn begins from that object's rotation, which can differ from
    // the camera's own.
    const Quat start =
        followObjectCamera ? followObjectCamera->transform().rotation() : transform().rotation();
    while (t < duration) {
        t += Time::deltaTime();
        const float k = math::Clamp01(t / duration);
        transform().SetRotation(k >= 1 ? rotation : math::Nlerp(start, rotation, k));
        co_await NextFrame{};
    }
}

Routine GameCamera::CamMoveOffsetAnim() {
    for (;;) {
        if (followObjectCamera) {
            // Worked out anew each frame, so a moving target or a changed offset is picked up
            // without a restart.
            const Vec3 goal = followObjectCamera->transform().position() + offset;
            transform().SetPosition(math::SmoothDamp(transform().position(), goal, velocity,
                                                     smoothSpeed, Time::deltaTime()));
        }
        co_await NextFrame{};
    }
}

void GameCamera::Describe(Fields<GameCamera>& f) {
    f.Field("smoothSpeed", &GameCamera::smoothSpeed,
            "Smoothing time in seconds of the offset follow, 0..1.")
        .State("offset", &GameCamera::offset, "World offset from the followed object.")
        .State("velocity", &GameCamera::velocity, "Velocity state of the offset follow.")
        .Field("followObjectCamera", &GameCamera::followObjectCamera,
               "The object the camera follows.")
        .State("cameraMoveOffset", &GameCamera::cameraMoveOffset, "The offset follow routine.")
        .State("fixedMoveCamCoroutine", &GameCamera::fixedMoveCamCoroutine,
               "The position glue routine.")
        .State("fixedRotationCamCoroutine", &GameCamera::fixedRotationCamCoroutine,
               "The rotation glue routine.")
        .State("smoothRotationCoroutine", &GameCamera::smoothRotationCoroutine,
               "The timed turn routine.")
        .State("smoothMoveCamCoroutine", &GameCamera::smoothMoveCamCoroutine,
               "The timed glide routine.");
}

}  // namespace cf
