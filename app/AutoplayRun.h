#pragma once
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "Game.h"
#include "autoplay/AutoPlayer.h"

namespace cf {

class SessionRecorder;

struct AutoplayOptions {
    int levels = 3;
    std::uint32_t seed = 1;
    // A level still going after this many frames is given up: the game is closed and started
    // again on the same data, as a player would.
    std::uint64_t frameLimitPerLevel = 60ull * 60 * 4;
    // Asked after each level run; true stops the play early.
    std::function<bool(const std::vector<LevelRun>&)> enough;
    // Each report line also tells the process's resident memory.
    bool reportMemory = false;
    // Called before every frame with the running game (tests use it to look or to help).
    std::function<void(Game&)> beforeFrame;
    // Where the player's notices are printed (a save that failed, a file set aside); none.
    std::ostream* notices = nullptr;
    // Records the first launch (the game options must carry a seed); a relaunch ends it.
    SessionRecorder* recorder = nullptr;
};

struct AutoplayResult {
    std::vector<LevelRun> runs;
    int relaunches = 0;
    std::vector<std::string> errors;  // the game would not boot
    bool unsaved = false;             // some save of the run failed
};

// Plays levels headless with the autoplay agent, printing one line per level run to out.
AutoplayResult RunAutoplay(const GameOptions& game, const AutoplayOptions& options,
                           std::ostream* out);

// The process's resident memory in bytes; 0 where it cannot be read.
std::uint64_t ResidentBytes();

// One report line of a level run.
std::string FormatLevelRun(const LevelRun& run);

}  // namespace cf
