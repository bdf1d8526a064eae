#pragma once
#include <cstdint>
#include <random>

namespace cf {

// The game's one shared random source; seedable so that headless runs repeat exactly.
class Random {
  public:
    explicit Random(std::uint32_t seed = 1) : gen_(seed) {}
    void Seed(std::uint32_t seed) { gen_.seed(seed); }

    float NextValue();                      // uniform in [0, 1]
    float NextRange(float min, float max);  // uniform in [min, max]
    int NextRange(int min, int max);        // uniform in [min, max); min when max <= min

    // Static access for game code, through the current engine.
    static float value();
    static float Range(float min, float max);
    static int Range(int min, int max);

  private:
    std::mt19937 gen_;
};

}  // namespace cf
