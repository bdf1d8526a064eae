#pragma once
#include <vector>

#include "bots/PlayerBot.h"
#include "idle/CaesarComponent.h"
#include "platform/Animator.h"
#include "platform/Behaviour.h"
#include "platform/GameObject.h"
#include "platform/NavMeshAgent.h"
#include "platform/ParticleSystem.h"
#include "platform/Ref.h"
#include "platform/Routine.h"
#include "platform/Types.h"

namespace cf {

template <class T>
class Fields;
class Collider;

// The avatar of the idle park: takes the battle's best bot, carries bots and is walked by the
// joystick; stations take money and bots from it.
class Caesar : public Behaviour {
  public:
    Ref<NavMeshAgent> navMeshAgent;
    float speedMoveIdle = 5;
    float speedMoveTarget = 1;
    std::vector<Ref<PlayerBot>> botsResource;
    Ref<Animator> _animator;
    Ref<GameObject> startPosition;
    Ref<GameObject> centrePositionBotResource;
    float degreeCircle = 137.5f;
    float distanceToBot = 0.6f;
    Ref<ParticleSystem> coinFx;
    bool isMove = false;
    Ref<GameObject> rightHand;
    RoutineHandle HandUpBotResourceCoroutine;
    RoutineHandle rotationToTargetCoroutine;
    RoutineHandle playParticle;
    bool isRunAnim = false;

    Caesar();

    void TakeBotResurs(PlayerBot* botResurs);
    int GetCountBotResource() const { return static_cast<int>(botsResource.size()); }
    // The newest carried bot, taken off the list; callers check there is one.
    PlayerBot* GetBotInCaesar();
    bool GetHasBotResource(const PlayerBot& checkPlayerBot) const;
    // Merges the first carried bot named like the station bot into the next level, spawned
    // from the catalogue; none at the top of the chain, and the carried bot then stays.
    PlayerBot* GetNewBotResourceToMerge(const PlayerBot& checkPlayerBot);
    void ActiveMovingJoystick();
    void ActiveCoinFx();
    void StopCoinFx();
    void StopIdle();
    void SetPlayerBots(const std::vector<CaesarComponent>& bots);
    std::vector<CaesarComponent> GetAllPlayerBots() const;

    void OnTriggerEnter(Collider& other) override;
    // While the camera follows the avatar: its offset for the screen's shape, kept as the
    // screen turns or resizes.
    void Update() override;
    static void Describe(Fields<Caesar>& f);

    // The park camera's offset from the avatar on a screen of that width over height: farther
    // back on a narrow screen, so the park is as wide in view as on a screen a little wider than
    // square (from the start, the pay pads of the stations either side of the path and of the next
    // column).
    static Vec3 CameraOffsetFor(float aspect);
    // Its pitch in degrees with it: steeper as it backs off, so a tall screen shows the park
    // rather than the country beyond it.
    static float CameraPitchFor(float aspect);
    // The narrowest screen shape that sees that much of the park from the nearest offset.
    static constexpr float kParkAspect = 1.3f;
    static constexpr float kFarthestBackOff = 3.0f;
    // Where along x the camera looks from: at the avatar while the pads from lo to hi (with
    // their margins) stay within halfView of it; else as near it as keeps them all in view,
    // and at their middle when they are wider than the view.
    static float FramedX(float avatarX, float lo, float hi, float halfView);
    // Pads and their labels reach this far beyond a zone's centre.
    static constexpr float kPadMargin = 3.0f;

  private:
    // Once the park's camera has settled at the start: where every pay pad shows on the screen,
    // for the trace (`park_view`).
    void TraceParkView();
    bool parkViewDue_ = false;
    float pitchedFor_ = -1;  // the screen shape the park camera's pitch was last set for
    // The camera's sideways shift from the avatar that keeps every pad in view.
    float FramingShift(const Vec3& offset) const;

    Routine ActionsCaesar(PlayerBot* botResurs);
    void ActiveHandAnimation();
    void StopHandAnimation();
    Routine HandUpAnimation();
    void SetBotOnPosition(PlayerBot* bot);
    void UpdateBotResourcePositionsInCircle();
    void RotateToTarget(const Vec3& position);
    Routine RotationToTarget(Vec3 position);
    Routine MoveToTarget(Vec3 position);
    Routine MoveIdleBot();
    Routine PlayParicle();
    void ActiveRunAnimation(bool value);
};

}  // namespace cf
