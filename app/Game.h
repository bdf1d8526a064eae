#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Engine.h"

namespace cf {

struct GameOptions {
    std::string assetsDir;
    std::string dataDir;
    std::string tracePath;
    std::optional<std::uint32_t> seed;
    bool echoLog = true;
    Screen screen;  // its size and insets; a window sets the size it has
};

// One running game: the engine, its loaded data and the spawned scene.
class Game {
  public:
    explicit Game(GameOptions options);

    // Loads and validates the data and spawns the scene. On bad data, the problems are in
    // errors() and nothing was spawned.
    bool Boot();
    const std::vector<std::string>& errors() const { return errors_; }

    void Frame(double seconds = 1.0 / 60.0);
    Engine& engine() { return engine_; }
    const GameOptions& options() const { return options_; }

  private:
    GameOptions options_;
    Engine engine_;
    std::vector<std::string> errors_;
};

}  // namespace cf
