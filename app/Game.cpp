/*
 * Turns a set of options into a running game in three stages. The constructor fills in the folders
 * left empty and sets up the engine, Boot registers the components, loads the content and spawns
 * the scene, and Frame then steps the engine once a call. Failures are kept as text in errors_, so
 * a trace file that could not be opened in the constructor makes Boot stop before it loads
 * anything.
 */
#include "Game.h"

#include "content/ComponentCatalog.h"
#include "content/ContentLoader.h"
#include "platform/AssetFolder.h"
#include "platform/SessionRecorder.h"
#include "platform/Storage.h"

namespace cf {

Game::Game(GameOptions options) : options_(std::move(options)) {
    if (options_.assetsDir.empty())
        options_.assetsDir = CROWDFORGE_DEFAULT_ASSETS;
    if (options_.dataDir.empty())
        options_.dataDir = Storage::DefaultDataFolder();
    engine_.SetAssets(options_.assets
                          ? options_.assets
                          : AssetFolder::ForGame(options_.assetsDir, CROWDFORGE_BUILD_ASSETS));
    engine_.screen = options_.screen;
    engine_.log.SetEcho(options_.echoLog);
    engine_.storage.SetDataFolder(options_.dataDir);
    if (!options_.tracePath.empty() && !engine_.trace.OpenFile(options_.tracePath))
        errors_.push_back("cannot write the trace file " + options_.tracePath);
    // Tests that a seed was given, not its value, so a seed of 0 also makes the run deterministic.
    if (options_.seed)
        engine_.SetDeterministic(*options_.seed);
}

bool Game::Boot() {
    if (!errors_.empty())
        return false;
    RegisterAllComponents();
    std::vector<DataError> problems;
    ContentLoader loader;
    // The levels are read when first played: the start reads what its first frame spawns.
    if (!loader.LoadForPlay(engine_.sharedAssets(), engine_.templates, problems)) {
        for (const auto& p : problems)
            errors_.push_back(p.ToString());
        return false;
    }
    const Template* scene = engine_.templates.Find("scene.json");
    if (!scene) {
        errors_.push_back("scene.json: the assets folder has no scene");
        return false;
    }
    // Done before the spawn, so a failure here still leaves the scene empty.
    if (!engine_.storage.CreateFolder(options_.dataDir)) {
        errors_.push_back("cannot create the data folder " + options_.dataDir);
        return false;
    }
    engine_.scene.SpawnAll(*scene);
    return true;
}

void Game::Frame(double seconds) {
    if (recorder_)
        recorder_->BeforeFrame(seconds);
    engine_.Frame(seconds);
    if (recorder_)
        recorder_->AfterFrame();
}

}  // namespace cf
