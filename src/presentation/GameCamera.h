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
};

}  // namespace cf
