#pragma once
#include <vector>

#include "bots/Bot.h"
#include "merge/GridPoint.h"
#include "platform/Behaviour.h"
#include "platform/Ref.h"
#include "platform/TemplateRef.h"
#include "platform/Types.h"

namespace cf {

template <class T>
class Fields;
class EnemyBot;

// One grid of the merge arena: its cells, and the bots that count as standing on it.
class GridSetting : public Behaviour {
  public:
    bool isPlayerGrid = false;
    TemplateRef<GridPoint> gridPointPrefab;
    int gridX = 0;
    int gridZ = 0;
    float gridSpace = 1;
    Vec3 gridOrigin = Vec3(0);
    std::vector<Ref<GridPoint>> CountGridPoint;
    std::vector<Ref<Bot>> CountBotsOnGrid;
    std::vector<TemplateRef<EnemyBot>> EnemyBotsPrefabsSpawn;

    GridSetting();

    // Registration with the board and the cells come at the first frame, so the board, which
    // registers itself as soon as it is made, is always there first.
    void Start() override;

    void SetBotsToGrid(const std::vector<Ref<Bot>>& bots);
    void AddListNewBot(Bot* _bot);
    void RemoveBotList(Bot* _bot);
    void SpawnPointGrid();
    void SpawnEnemyBot();
    void BotsMoveToGrid();
    void DelayActiveHealthEnemy();
    void DelayActive();

    static void Describe(Fields<GridSetting>& f);

  private:
    void Shuffle();
};

}  // namespace cf
