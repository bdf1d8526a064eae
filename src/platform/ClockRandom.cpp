#include "platform/ClockRandom.h"

#include "platform/Engine.h"

namespace cf {

ClockRandom::ClockRandom() : gen_(Engine::Current().ClockSeed()) {}

int ClockRandom::Next(int maxExclusive) {
    return Next(0, maxExclusive);
}

int ClockRandom::Next(int minValue, int maxExclusive) {
    if (maxExclusive <= minValue)
        return minValue;
    std::uniform_int_distribution<long long> d(minValue, static_cast<long long>(maxExclusive) - 1);
    return static_cast<int>(d(gen_));
}

double ClockRandom::NextDouble() {
    return std::generate_canonical<double, 53>(gen_);
}

}  // namespace cf
