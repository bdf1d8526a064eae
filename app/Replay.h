#pragma once
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "Game.h"
#include "HeadlessScript.h"

namespace cf {

// Plays a recorded session again (docs/headless-script.md): the recording's data files in a
// folder of their own, its seed, then its script with every check.
class Replay {
  public:
    // Writes the recording's data files into folder, which must be empty or missing.
    static bool PrepareFolder(const HeadlessScript::Start& start, const std::string& folder,
                              std::string& error);

    struct Result {
        bool ok = false;
        std::uint64_t frames = 0;         // frames run before it ended or failed
        bool sameAssets = true;           // the assets are the ones it was recorded with
        std::vector<std::string> errors;  // "line N: ..." as the driver says them
    };
    // Parses and replays text in dataFolder (prepared here) with the given assets ("" for the
    // game's own); dumps go to out.
    static Result Run(const std::string& text, const std::string& assetsDir,
                      const std::string& dataFolder, std::ostream& out);
};

}  // namespace cf
