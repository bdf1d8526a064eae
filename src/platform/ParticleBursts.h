#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "platform/Types.h"

namespace cf {

// Bursts of particles that are look alone (hit sparks, fireworks): kept by the engine beside
// the scene, never as objects in it, so they take no part in play and none in the state
// digest. The renderer draws each live one with the look the art catalogue gives its kind.
class ParticleBursts {
  public:
    struct Burst {
        std::string kind;  // matched against the catalogue's particle looks
        Vec3 position{0};
        double start = 0;    // game clock; a later start waits unseen until then
        float duration = 1;  // seconds of game time
    };
    // More than this many live at once would only cost frames: the oldest give way.
    static constexpr size_t kMaxLive = 48;

    // A burst of `kind` at `position`, starting `delay` seconds of game time from now.
    static void Emit(const std::string& kind, const Vec3& position, float duration,
                     float delay = 0);

    void Add(Burst burst, double now);
    // The bursts that have not ended by `now` (some may not have started yet).
    const std::vector<Burst>& live() const { return live_; }
    // How many bursts were emitted since the engine began (a test's witness).
    size_t emitted() const { return emitted_; }
    void Clear() { live_.clear(); }

  private:
    std::vector<Burst> live_;
    size_t emitted_ = 0;
};

}  // namespace cf
