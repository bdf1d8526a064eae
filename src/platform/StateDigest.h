#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace cf {

class AssetFiles;

class Engine;

// A short fingerprint of a running game, in parts that say where two games differ: one per
// root object name ("scene:NAME": the paths, active flags and positions of the objects under
// those roots and every declared field of their components) and one per data file
// ("file:PATH", its exact bytes). Numbers in the scene count to three decimals, so the
// fingerprint is the same wherever the game gives the same answers to the millimetre. The
// data folder's event logs (events/) and recordings (recordings/), the copies kept for a power
// cut (*.good), unfinished writes (*.tmp) and files set aside (*.corrupt, *.corrupt.N) are left
// out: the game never reads them back.
class StateDigest {
  public:
    using Parts = std::map<std::string, std::string>;
    // Every object at once: each root's part hashes the lines of its objects in the order the
    // scene lists them.
    static Parts Of(Engine& engine);

    // The same fingerprint with its work spread over the frames between two checks, so no
    // frame pays for a whole scene: after each frame, the objects whose place in the scene's
    // list falls to that frame (place modulo every) are hashed into their roots' parts, and a
    // frame that is a multiple of every gives the parts of the round that ends with it, the
    // data files as they are then. Every object is hashed once a round (one made or destroyed
    // meanwhile shifts the places after it), so a game that differs shows at the next check
    // or the one after. Step must follow every frame from the first, in recording and replay.
    class Spread {
      public:
        explicit Spread(std::uint64_t every) : every_(every) {}
        std::optional<Parts> Step(Engine& engine);

      private:
        std::uint64_t every_;
        std::map<std::string, std::uint64_t> scene_;  // the round so far, by root name
        Parts files_;                                 // as last read
        std::uint64_t filesAt_ = 0;                   // the storage's changes() then
        bool filesRead_ = false;
    };

    // The data files a replay starts from, by path relative to the data folder, with the same
    // files left out.
    static std::map<std::string, std::string> DataFiles(Engine& engine);
    // Whether a file of the data folder, by its path relative to it, is one the game reads
    // back (and so is part of the state): not one of those left out above.
    static bool ReadBack(const std::string& relative);
    // The files of an assets folder that play reads (PlayedBy), names and bytes: a recording
    // made with other models, sounds or colours replays the same.
    static std::string AssetsDigest(const AssetFiles& assets);
    static std::string AssetsDigest(const std::string& folder);
    // Whether a file of the assets, by its path relative to the folder, can change play.
    static bool PlayedBy(const std::string& relative);
    static std::uint64_t Fnv(const std::string& bytes,
                             std::uint64_t seed = 14695981039346656037ull);
    static std::string Hex(std::uint64_t value);
};

}  // namespace cf
