#pragma once
#include <cstdint>
#include <map>
#include <string>

namespace cf {

class Engine;

// A short fingerprint of a running game, in parts that say where two games differ: one per
// root object name ("scene:NAME": the paths, active flags and positions of the objects under
// those roots and every declared field of their components) and one per data file
// ("file:PATH", its exact bytes). Numbers in the scene count to three decimals, so the
// fingerprint is the same wherever the game gives the same answers to the millimetre. The
// data folder's event logs (events/) and recordings (recordings/), the copies kept for a power
// cut (*.good) and unfinished writes (*.tmp) are left out: the game never reads them back.
class StateDigest {
  public:
    using Parts = std::map<std::string, std::string>;
    static Parts Of(Engine& engine);
    // The data files a replay starts from, by path relative to the data folder, with the same
    // files left out.
    static std::map<std::string, std::string> DataFiles(Engine& engine);
    // Every file under a folder (the assets), names and bytes.
    static std::string FolderDigest(const std::string& folder);
    static std::uint64_t Fnv(const std::string& bytes,
                             std::uint64_t seed = 14695981039346656037ull);
    static std::string Hex(std::uint64_t value);
};

}  // namespace cf
