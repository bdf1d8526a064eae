#pragma once
// An engine for a benchmark: quiet, with the shipped assets loaded and a scratch data folder
// that goes with it, so no benchmark touches a player's profile.
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "content/ComponentCatalog.h"
#include "content/ContentLoader.h"
#include "platform/AssetFolder.h"
#include "platform/Engine.h"

namespace cf {

struct BenchEngine {
    BenchEngine()
        : dataDir(std::filesystem::temp_directory_path() /
                  ("crowdforge-bench-" + std::to_string(::getpid()))) {
        e.log.SetEcho(false);
        std::filesystem::create_directories(dataDir);
        e.storage.SetDataFolder(dataDir.string());
        RegisterAllComponents();
        std::vector<DataError> errors;
        e.SetAssets(AssetFolder::ForGame(CROWDFORGE_DEFAULT_ASSETS, CROWDFORGE_BUILD_ASSETS));
        loaded = ContentLoader().LoadAll(e.assets(), e.templates, errors);
    }
    ~BenchEngine() {
        std::error_code ec;
        std::filesystem::remove_all(dataDir, ec);
    }
    BenchEngine(const BenchEngine&) = delete;
    BenchEngine& operator=(const BenchEngine&) = delete;

    std::filesystem::path dataDir;
    Engine e;
    bool loaded = false;
};

}  // namespace cf
