#pragma once
#include <cstdint>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/Button.h"

namespace cf {

class GameData;
template <class T>
class Fields;

// The level lifecycle: spawn, start, game over, restart and next level.
class GameCore : public Behaviour {
  public:
    static GameCore* Instance();

    bool isGameOver = false;
    // The outcome's bindings (its sound): scene data, so the code never calls them itself.
    std::vector<Button::Action> onLevelFailed;
    std::vector<Button::Action> onLevelPassed;

    GameCore();

    void Start() override;
    // Lets the start button take taps once the new level has had its first activations.
    void Update() override;
    void SpawnLocation();
    void StartLevel();
    void RetartLevel();
    void NextLevel();
    void GameOver(bool playerLoser);
    void GAStart();
    void GAFailed();
    void GAPassed();

    static void Describe(Fields<GameCore>& f);

  private:
    // The current level's copy is spawned and every behaviour it has awake has had its Start.
    bool LevelStarted() const;
    void HideRunnerHint();
    // Whether the level SpawnLocation would spawn is read (reading it now if it was not yet).
    bool NextLevelReadable(const GameData& data) const;
    bool levelReady_ = true;
    std::uint64_t spawnFrame_ = 0;
};

}  // namespace cf
