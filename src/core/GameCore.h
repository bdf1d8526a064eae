#pragma once
#include "platform/Behaviour.h"

namespace cf {

template <class T>
class Fields;

// The level lifecycle: spawn, start, game over, restart and next level.
class GameCore : public Behaviour {
  public:
    static GameCore* Instance();

    bool isGameOver = false;

    GameCore();

    void Start() override;
    void SpawnLocation();
    void StartLevel();
    void RetartLevel();
    void NextLevel();
    void GameOver(bool playerLoser);
    void GAStart();
    void GAFailed();
    void GAPassed();

    static void Describe(Fields<GameCore>& f);
};

}  // namespace cf
