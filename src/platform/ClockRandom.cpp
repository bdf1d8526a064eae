/*
 * Draws numbers from a generator of its own; the default constructor asks the current engine for
 * the seed, so one must exist.
 */
#include "platform/ClockRandom.h"

#include "platform/Engine.h"
#include "platform/UniformDraw.h"

namespace cf {

ClockRandom::ClockRandom() : gen_(Engine::Current().ClockSeed()) {}

int ClockRandom::Next(int maxExclusive) {
    return Next(0, maxExclusive);
}

int ClockRandom::Next(int minValue, int maxExclusive) {
    return DrawInt(gen_, minValue, maxExclusive);
}

double ClockRandom::NextDouble() {
    return DrawUnitDouble(gen_);
}

}  // namespace cf
