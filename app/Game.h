#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/InputRouter.h"

namespace cf {

class AssetFiles;
class SessionRecorder;

struct GameOptions {
    std::string assetsDir;
    // The assets to read in place of the folder (tests hand in memory ones); none: the folder
    // with the build's own asset output under it (AssetFolder::ForGame).
    std::shared_ptr<const AssetFiles> assets;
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
    // Hears every frame from now on (and the recorder the input before it); none stops that.
    void SetRecorder(SessionRecorder* recorder) { recorder_ = recorder; }
    Engine& engine() { return engine_; }
    // The headless driver's way in for presses, touches, keys and buttons, kept between
    // scripts run on this game (a press in one and its drag in the next).
    InputRouter& router() { return router_; }
    const GameOptions& options() const { return options_; }

  private:
    GameOptions options_;
    Engine engine_;
    InputRouter router_{engine_};
    std::vector<std::string> errors_;
    SessionRecorder* recorder_ = nullptr;
};

}  // namespace cf
