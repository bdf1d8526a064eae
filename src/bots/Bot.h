#pragma once
#include <string>
#include <vector>

#include "bots/BotTypes.h"
#include "bots/HealthBar.h"
#include "platform/AnimationRig.h"
#include "platform/Animator.h"
#include "platform/Behaviour.h"
#include "platform/GameObject.h"
#include "platform/Material.h"
#include "platform/NavMeshAgent.h"
#include "platform/ParticleSystem.h"
#include "platform/Ref.h"
#include "platform/Routine.h"
#include "platform/TemplateRef.h"
#include "platform/Types.h"
#include "platform/physics/Rigidbody.h"

namespace cf {

template <class T>
class Fields;

// The fighter figure shared by all three phases: animation triggers, timed moves and turns,
// ragdoll, material swaps, knock-back, shake and flash, and the nearest-target query.
class Bot : public Behaviour {
  public:
    std::string NameBot;
    TypeBot typeBot = TypeBot::Fight;
    RankBot rankBot = RankBot::None;
    Ref<NavMeshAgent> navAgent;
    Ref<HealthBar> healthBar;
    int countHealth = 0;
    int mergeLevel = 0;
    int forceDamage = 0;
    float moveSpeed = 0;
    float moveToTarget = 0;
    Ref<GameObject> positionSpawnArrow;
    float delayShoot = 0;
    TemplateRef<GameObject> arrowPrefab;
    Ref<Animator> _animator;
    std::vector<Ref<GameObject>> partBody;
    std::vector<Material> botsMaterial;
    std::vector<Ref<Rigidbody>> rbParts;
    TemplateRef<GameObject> fxPushRunner;
    Ref<ParticleSystem> fxGunShoot;
    TemplateRef<GameObject> fxThorMjolnirPrefab;
    Ref<GameObject> ShakerObject;
    Ref<AnimationRig> rigbuilder;
    Ref<GameObject> handController;
    Ref<GameObject> GymPushPosition;
    RoutineHandle moveToTargetCoroutine;
    RoutineHandle rotationToTargetCoroutine;
    RoutineHandle mergeFightCoroutine;
    RoutineHandle mergeCheckDieCoroutine;
    bool isRunAnim = false;
    RoutineHandle shakerBotCoroutine;
    RoutineHandle lightingBotCoroutine;

    Bot();

    void Start() override;

    void PlayAnimation(const std::string& animation);
    Material GetMaterial(int index) const;
    void ChangeMaterials(const Material& material);
    void MoveToTarget(const Vec3& position, bool moveIsLocalPos, bool isRun, float speed);
    // speed is a duration in seconds; 0 takes moveToTarget.
    Routine MoveAnimation(Vec3 position, bool moveIsLocalPos, bool isRun, float speed);
    void ActiveRotateToTarget(const Vec3& position);
    Routine RotateToTarget(Vec3 position);
    void EnableRagdoll();
    void DisableRagdoll();
    void PushBot(const Vec3& direction);
    void SpawnFxPushBotRunner();
    void ShakerBot();
    void LightingBotColor();
    void ActiveNavAgent(bool value);
    void ActiveRigBuilder(bool value);
    GameObject* GetHandController() const { return handController.get(); }
    void ActiveHealthBar(bool value);
    void ActiveNumLvlHealthBar();
    void ActiveFillHealthBar();
    Bot* GetNewBot(const std::vector<Ref<Bot>>& bot) const;

    // Battle. bots is the opponents' live list, read every cycle, never copied; listOwner is
    // the component holding it, so a list that goes away reads as empty instead of dangling.
    // Without an owner the caller promises the list outlives the battle.
    void ActiveMergeFight(const std::vector<Ref<Bot>>& bots, Ref<Component> listOwner = {});
    void StopFightMerge();
    void TakeDamage(int countDamage);

    static void Describe(Fields<Bot>& f);

  private:
    struct OpponentList {
        const std::vector<Ref<Bot>>* list = nullptr;
        Ref<Component> owner;
        bool owned = false;
        const std::vector<Ref<Bot>>& get() const;
    };
    void PlayGunFx();
    void SpawnThorMjolnirFx(const Vec3& position);
    Routine FightMergeActions(OpponentList bots);
    Routine ShootMergeActions(OpponentList bots);
    Routine CheckIsDie();
    Routine ShakerBotAnimation();
    Routine LightingBotAnimation();
    // _animator once the bot is active; before that the animator on the bot's own object, so
    // a trigger fired on a bot spawned this frame is not lost.
    Animator* OwnAnimator() const;
};

}  // namespace cf
