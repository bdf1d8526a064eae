/*
 * Draws numbers from a generator held by each Random; the static functions forward to the current
 * engine's instance, so they need an engine to exist.
 */
#include "platform/Random.h"

#include "platform/Engine.h"
#include "platform/UniformDraw.h"

namespace cf {

float Random::NextValue() {
    // 24 random bits give every float step of [0, 1] with 1 itself included.
    const std::uint32_t bits = gen_() >> 8;
    return static_cast<float>(bits) / static_cast<float>(0xFFFFFF);
}

float Random::NextRange(float min, float max) {
    // NextValue can return 1, so max itself can come out; a draw of 0.25 over 2 to 6 gives 3.
    return min + (max - min) * NextValue();
}

int Random::NextRange(int min, int max) {
    return DrawInt(gen_, min, max);
}

float Random::value() {
    return Engine::Current().random.NextValue();
}
float Random::Range(float min, float max) {
    return Engine::Current().random.NextRange(min, max);
}
int Random::Range(int min, int max) {
    return Engine::Current().random.NextRange(min, max);
}

}  // namespace cf
