#pragma once
#include "platform/Behaviour.h"
#include "platform/GameObject.h"
#include "platform/Instance.h"
#include "platform/Ref.h"
#include "platform/Types.h"

namespace cf {

template <class T>
class Fields;

// The camera director: every camera move is one of its routines, started and stopped by the
// other parts of the game.
class GameCamera : public Behaviour {
  public:
    // The cached singleton: one per scene, so a second engine never answers with this one's.
    static inline const cf::Instance<GameCamera> _Instance{};
    static GameCamera* Instance();
    GameCamera();

    float smoothSpeed = 0.125f;
    Vec3 offset = Vec3(0);
    Vec3 velocity = Vec3(0);
    Ref<GameObject> followObjectCamera;
    RoutineHandle cameraMoveOffset;
    RoutineHandle fixedMoveCamCoroutine;
    RoutineHandle fixedRotationCamCoroutine;
    RoutineHandle smoothRotationCoroutine;
    RoutineHandle smoothMoveCamCoroutine;

    void Start() override;
    void ActivateCanvas();
    void StopAllAction();
    void FixedCamMove(GameObject* followObj);
    void FixedCamRotation(GameObject* followObj);
    // The C after SmoothMove is the Cyrillic capital Es.
    void SmoothMoveСam(const Vec3& target, float speed);
    void SmoothRotation(const Quat& rotation, float speed);
    void CamMoveOffset(GameObject* followObj, const Vec3& locOffset);
    // A shake of the camera; none while the player has asked for reduced motion.
    void ShakerCamera(float r, float m, float f1, float f2);
    // A duel on the track lifts its figures to `risenFeet`: for a while the runner camera backs
    // off along its line of sight far enough that they show below the HUD's top bar, eased in
    // and out.
    void FrameDuel(const Vec3& risenFeet);
    // How far back along its line of sight a camera at `eye` looking along `forward` (up `up`,
    // vertical field of view fovDegrees) must go for `point` to show lower than `fromTop` of
    // the picture's height below its top edge; 0 when it already does, at most kMostDuelBack.
    static float BackOffToShow(const Vec3& eye, const Vec3& forward, const Vec3& up,
                               float fovDegrees, const Vec3& point, float fromTop);
    static constexpr float kMostDuelBack = 16;
    // How long a duel keeps its framing, from its start (the rise and the fall after it).
    static constexpr float kDuelFrameSeconds = 2.2f;
    // Above a risen figure's feet, its head and a little air.
    static constexpr float kDuelHeadroom = 2.6f;
    float duelBack() const { return duelBack_; }

    // The player's "reduce motion" choice, kept in the preferences: shakes and flashes off.
    static bool ReduceMotion();
    static void ReduceMotion(bool on);

    Routine FixedMoveCamAnim(Ref<GameObject> followObj);
    Routine FixedRotationCamAnim(Ref<GameObject> followObj);
    Routine SmoothMoveAnim(Vec3 target, float speed);
    Routine SmoothRotateAnim(Quat rotation, float speed);
    Routine CamMoveOffsetAnim();

    static void Describe(Fields<GameCamera>& f);

  private:
    void Restart(RoutineHandle& handle, Routine routine);
    // The runner camera's back-off for a duel this frame, eased toward what it needs.
    Vec3 DuelFraming(const Transform& anchor);

    Vec3 duelPoint_ = Vec3(0);
    float duelHold_ = 0;  // seconds of the duel's framing left
    float duelBack_ = 0;  // how far back the camera stands now
};

}  // namespace cf
