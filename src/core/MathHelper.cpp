/*
 * Gives the sign of a number, with zero counted as positive, and makes random signs and randomly
 * signed vectors from Random::value().
 */
#include "core/MathHelper.h"

#include "platform/Random.h"

namespace cf {

int MathHelper::GetSign(int value) {
    return value < 0 ? -1 : 1;
}

// NaN and -0.0 are not below 0, so they give 1.
float MathHelper::GetSign(float value) {
    return value < 0.0f ? -1.0f : 1.0f;
}

float MathHelper::RandomSignF() {
    return Random::value() >= 0.5f ? 1.0f : -1.0f;
}

int MathHelper::RandomSignI() {
    return Random::value() >= 0.5f ? 1 : -1;
}

// Each component uses two draws, the sign before the size, so a call takes six values in this
// fixed order.
Vec3 MathHelper::RandomVector() {
    const float s1 = Random::value(), m1 = Random::value();
    const float s2 = Random::value(), m2 = Random::value();
    const float s3 = Random::value(), m3 = Random::value();
    auto sign = [](float s) { return s >= 0.5f ? 1.0f : -1.0f; };
    return Vec3(m1 * sign(s1), m2 * sign(s2), m3 * sign(s3));
}

}  // namespace cf
