#pragma once
#include <cstdint>
#include <random>

namespace cf {

// A generator of its own, seeded from the clock when created. In a seeded headless run the
// "clock" is the game's frame counter, so such runs repeat too.
class ClockRandom {
  public:
    ClockRandom();
    explicit ClockRandom(std::uint32_t seed) : gen_(seed) {}
    int Next(int maxExclusive);                // [0, max)
    int Next(int minValue, int maxExclusive);  // [min, max)
    double NextDouble();                       // [0, 1)

  private:
    std::mt19937 gen_;
};

}  // namespace cf
