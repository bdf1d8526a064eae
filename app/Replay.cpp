/*
 * Replays a recording from its text alone: parses it, writes the data files from its head into an
 * empty folder, makes a game on that folder with the recorded seed, boots it and hands it to the
 * script. A step that fails returns at once with its errors, so the script runs only in a booted
 * game.
 */
#include "Replay.h"

#include <filesystem>
#include <fstream>
#include <ostream>

#include "platform/StateDigest.h"

namespace cf {

namespace fs = std::filesystem;

bool Replay::PrepareFolder(const HeadlessScript::Start& start, const std::string& folder,
                           std::string& error) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    // A failed create is caught here: on an error both queries return false, which refuses the
    // folder.
    if (!fs::is_directory(folder, ec) || !fs::is_empty(folder, ec)) {
        error = "a replay needs an empty data folder, and " + folder + " is not";
        return false;
    }
    for (const auto& [path, bytes] : start.dataFiles) {
        // The parser refused any other name; a file outside the folder is never written.
        const fs::path relative = fs::path(path).lexically_normal();
        // For example, "a/../b" normalises to "b", differs from path and is refused.
        if (path.empty() || relative.is_absolute() || relative.string() != path ||
            !StateDigest::ReadBack(path)) {
            error = "a recording's data file " + path + " is not a file of the data folder";
            return false;
        }
        const fs::path file = fs::path(folder) / relative;
        fs::create_directories(file.parent_path(), ec);
        std::ofstream out(file, std::ios::binary);
        out << bytes;
        // Closing flushes, so a late write error also shows in the test below, as a failed open
        // does.
        out.close();
        if (!out) {
            error = "cannot write " + file.string();
            return false;
        }
    }
    return true;
}

Replay::Result Replay::Run(const std::string& text, const std::string& assetsDir,
                           const std::string& dataFolder, std::ostream& out) {
    Result r;
    HeadlessScript script;
    if (!script.Parse(text, r.errors, true))
        return r;
    std::string error;
    if (!PrepareFolder(script.start(), dataFolder, error)) {
        r.errors.push_back(error);
        return r;
    }
    GameOptions options;
    options.assetsDir = assetsDir;
    options.dataDir = dataFolder;
    options.seed = script.start().seed;
    options.echoLog = false;
    Game game(options);
    // A different digest doesn't stop the replay; it is only reported. A recording without one
    // counts as the same.
    r.sameAssets = script.start().assetsDigest.empty() ||
                   StateDigest::AssetsDigest(game.engine().assets()) == script.start().assetsDigest;
    if (!game.Boot()) {
        r.errors = game.errors();
        return r;
    }
    r.ok = script.Run(game, out, r.errors);
    r.frames = game.engine().time.frame;
    return r;
}

}  // namespace cf
