#pragma once
#include <vector>

#include "bots/Bot.h"
#include "platform/Behaviour.h"
#include "platform/GameObject.h"
#include "platform/Ref.h"
#include "platform/Routine.h"
#include "platform/TemplateRef.h"
#include "platform/Types.h"
#include "platform/nav/NavMeshSurface.h"

namespace cf {

template <class T>
class Fields;
class GridSetting;
class GridPoint;
class PlayerBot;

// The merge board of a level: picking, dragging and merging on the player grid, the hint, the
// battle and the hand-over of a won battle.
class MergeSetting : public Behaviour {
  public:
    Ref<NavMeshSurface> navMeshSurface;
    Ref<GridSetting> PlayerGridSetting;
    Ref<GridSetting> EnemyGridSetting;
    Ref<GameObject> CameraFollow;
    Ref<GameObject> CameraWinBestBot;
    Ref<GameObject> positionUpSelect;
    float distancePositionUpSelect = 10;
    float distanceToGrid = 100;
    int layerMaskDetect = 1 << 6;
    Ref<Bot> selectionBot;
    Ref<GridPoint> currentGridPoint;
    Ref<GridPoint> firstGridPoint;
    Ref<GameObject> bestBotStayPosition;
    Ref<GameObject> CaesarStayPosition;
    std::vector<Ref<GameObject>> startEndPointLinePositionsBots;
    std::vector<TemplateRef<Bot>> charactersFighterLvlUp;
    std::vector<TemplateRef<Bot>> charactersShooterLvlUp;
    TemplateRef<GameObject> mergeEffect;
    RoutineHandle DelayShowTutorCoroutine;

    MergeSetting();

    // Registers on creation, before any grid's first frame looks for the board.
    void Awake() override;

    void ChoosePlayer();
    void UpdatePositionPlayer();
    void InsertPlayer();
    void ActiveSameEffect();
    void DeactiveSameEffect();
    std::vector<GridPoint*> FindSameBotLevel() const;
    void ShowSameBotsEffect();
    void HideTutorialMerge(bool value);
    Routine DelayShowTutor();
    std::vector<Vec3> GetLinePositions(int countBot) const;
    void BakedNav();
    void ClearNav();

    void GoFight();
    Routine CheckDie();
    void StopFightAllBots();
    PlayerBot* FindingBestPlayerBot() const;

    static void Describe(Fields<MergeSetting>& f);

  private:
    // Places the drag anchor on the pointer ray and casts it; the cell hit, if any.
    GridPoint* CastPointer();
    void Merge(Bot& dragged, Bot& standing, GridPoint& target, const TemplateRef<Bot>& next);
    Routine VictoryHandOver();
};

}  // namespace cf
