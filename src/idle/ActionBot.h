#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "bots/PlayerBot.h"
#include "idle/IdleComponent.h"
#include "idle/Spectator.h"
#include "idle/SpectatorsPoints.h"
#include "idle/TriggerAction.h"
#include "idle/TypeAction.h"
#include "idle/TypeTrigger.h"
#include "idle/WaitBarBotUI.h"
#include "platform/Behaviour.h"
#include "platform/GameObject.h"
#include "platform/Material.h"
#include "platform/Ref.h"
#include "platform/Routine.h"
#include "platform/nav/NavMeshObstacle.h"
#include "runner/Coin.h"
#include "runner/SpawnCoin.h"

namespace cf {

template <class T>
class Fields;
class Caesar;

// An action station of the idle park: bought in steps in its pay zone, given a carried bot in
// its bot zone, upgraded in its merge zone. A working station draws spectators and pays one
// pile of coins per level until its bot falls asleep.
class ActionBot : public Behaviour {
  public:
    TypeAction typeAction = TypeAction::None;
    bool unlockAction = false;
    bool isPay = false;
    bool isSleepBot = false;
    int countGiveMoney = 0;
    int priceActivePlace = 0;
    int countTakeMoney = 0;
    float delayTakeMoney = 0;
    int currentPrice = 0;
    int maxValueDelay = 0;
    int currentValueDelay = 0;
    bool canFirstSpawnCoins = false;
    bool isFirstSpawnCoins = false;
    std::vector<Ref<TriggerAction>> _triggersAction;
    Ref<GameObject> stayBotPosition;
    Ref<PlayerBot> placeBot;
    Ref<SpectatorsPoints> spectatorsPoints;
    std::vector<Ref<GameObject>> actionBot;
    Ref<GameObject> objAction;
    Ref<Caesar> currentCaesar;
    std::string nameAnimation;
    std::vector<Ref<GameObject>> meshModels;
    Material UnlockMaterials;
    Material HologramMaterials;
    Ref<WaitBarBotUI> WaitBarBotUi;
    std::vector<Ref<Coin>> countCoins;
    std::vector<Ref<Spectator>> countSpectators;
    Ref<SpawnCoin> spawnCoin;
    Ref<NavMeshObstacle> navMeshObstacle;
    Ref<GameObject> arrowTutorial;
    RoutineHandle triggerActionCoroutine;

    ActionBot();

    void Awake() override;
    void OnEnable() override;

    void SetComponent();
    void ChangeMaterials(const Material& material);
    // The avatar stands still in a zone: starts that zone's routine unless one runs.
    void ActiveTrigger(Caesar* caesar, TypeTrigger typeTrigger);
    // The avatar left a zone, or a zone routine is done.
    void StopTrigger(TypeTrigger typeTrigger);
    void StartCheckCoint();
    IdleComponent GetActionComponents() const;
    void SetActionComponents(const IdleComponent& _idleComponent);
    void ArrowTutorial(bool value);

    static void Describe(Fields<ActionBot>& f);

  private:
    void ActivateTrigger(int index, bool value);
    void FillTrigger(TypeTrigger zone, int current, int max);
    void SetPriceText();
    void SpawnCoins();
    Routine CheckPay();
    Routine CheckStayBot();
    Routine CheckMergeBot();
    Routine CheckCoin();
    void ResetValueTrigger();
    void StayBotPlace(PlayerBot* bot);
    void SetBotPosition(PlayerBot* bot);
    void AddObjectAction();
    void SpawnSmokeFx();
    void MoveSpectatorsToPositions();
    void SpawnSpectatorsOnPositions();
    void MoveSpectatorsToSpawnPositions();
    bool CheckIsLastBotNumLvl() const;
    void StayBotAction();
    void StopCoinFx();
    // Writes the park file; called once a change of the saved state is complete.
    void SavePark();

    // Counts StopTrigger calls, so a zone routine that is done before its start returns does
    // not leave its handle set.
    std::uint64_t stopCount_ = 0;
};

}  // namespace cf
