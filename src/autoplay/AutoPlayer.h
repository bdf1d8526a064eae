#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "autoplay/Finger.h"
#include "autoplay/MergeHands.h"
#include "autoplay/ParkWalker.h"
#include "autoplay/RunnerPilot.h"
#include "platform/Random.h"

namespace cf {

class Engine;

// One level played by the agent, from the level's spawn to its end.
struct LevelRun {
    int level = 0;              // the level number the HUD showed
    std::string levelTemplate;  // the spawned template's root name
    std::string outcome;        // "won", "lost" or "stuck"
    double seconds = 0;         // game time from the spawn to the end
    int crowdAtTrackEnd = 0;    // crowd members when the track ended; 0 when it never did
    int merges = 0;             // merges made on the grid and at the park's stations
    int moneyBefore = 0;
    int moneyAfter = 0;
};

// Plays the game the way a player does: it looks at the scene to decide, and acts only through
// the player's inputs (pointer presses, moves and releases in pixels, HUD buttons, joystick
// axes). Call Act before every frame.
class AutoPlayer {
  public:
    explicit AutoPlayer(std::uint32_t seed);

    void Act(Engine& engine);

    // Levels that ended since the last call, oldest first.
    std::vector<LevelRun> TakeFinished();
    // Ends the level in progress as "stuck" (the caller gives up on it); with no level in
    // progress, a level that never came, as "stuck" with no template.
    std::optional<LevelRun> Abandon(Engine& engine);
    // Frames since the level in progress was spawned, or since the last one ended (or the agent
    // began) while none is: a level that never spawns is waited for no longer than a slow one.
    std::uint64_t framesInLevel() const { return framesInLevel_; }

  private:
    enum class Phase { Waiting, Runner, Merge, Park };

    void TrackLevel(Engine& engine);
    void Finish(Engine& engine, const std::string& outcome);
    bool PressButton(int index);
    bool ButtonShown(int index) const;

    Random random_;
    Finger finger_;
    RunnerPilot runner_;
    MergeHands merge_;
    ParkWalker park_;
    Phase phase_ = Phase::Waiting;
    std::optional<LevelRun> run_;
    const void* levelObject_ = nullptr;  // the level copy the current run belongs to
    int levelNumberAtStart_ = 0;
    double startTime_ = 0;
    std::uint64_t framesInLevel_ = 0;
    int buttonWait_ = 0;  // frames a shown button has been looked at before the tap
    std::vector<LevelRun> finished_;
};

}  // namespace cf
