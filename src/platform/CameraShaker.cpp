/*
 * Sums overlapping noise shakes into one position and one rotation offset. ShakeOnce only queues a
 * shake; the offsets change at the next Update, which ages each shake by game time, adds its faded
 * noise and drops those that have run out. Nothing here moves the camera itself.
 */
#include "platform/CameraShaker.h"

#include <algorithm>
#include <cmath>

#include "platform/ClockRandom.h"
#include "platform/ComponentRegistry.h"
#include "platform/Instance.h"
#include "platform/Time.h"

namespace cf {

namespace {
// Smooth value noise in [-1, 1]; cheap and enough for a camera jitter.
float Noise(float x, float seed) {
    auto hash = [seed](float i) {
        const float s = std::sin(i * 127.1f + seed * 311.7f) * 43758.5453f;
        return (s - std::floor(s)) * 2 - 1;
    };
    // Blends the hashes of the two whole numbers around x; the weight u has zero slope at both, so
    // the jitter has no kinks.
    const float i = std::floor(x), f = x - i;
    const float u = f * f * (3 - 2 * f);
    return hash(i) + (hash(i + 1) - hash(i)) * u;
}
}  // namespace

CameraShaker* CameraShaker::Instance() {
    return cf::Instance<CameraShaker>::Get();
}

void CameraShaker::ShakeOnce(float magnitude, float roughness, float fadeInTime,
                             float fadeOutTime) {
    // Its own generator: a shake is look alone and must not shift the game's shared draws.
    ClockRandom pick;
    // A random start in the noise, from -100 up to 100, keeps shakes from repeating one path.
    const float tick = static_cast<float>(pick.NextDouble() * 200 - 100);
    shakes_.push_back(Shake{magnitude, roughness, fadeInTime, fadeOutTime, 0, tick});
}

void CameraShaker::Clear() {
    shakes_.clear();
    // Zeroed here so the jolt ends at once, not at the next Update.
    positionOffset_ = rotationOffset_ = Vec3(0);
}

void CameraShaker::Update() {
    const float dt = Time::deltaTime();
    Vec3 sum(0);
    quiet_ = shakes_.empty() ? quiet_ + dt : 0;
    for (Shake& s : shakes_) {
        s.age += dt;
        s.tick += dt * s.roughness;
        float amount = 1;
        if (s.fadeIn > 0 && s.age < s.fadeIn)
            amount = s.age / s.fadeIn;
        else if (s.age >= s.fadeIn) {
            // With fadeIn 0.1 and fadeOut 0.4, age 0.3 gives out 0.2 and amount 0.5; a zero
            // fadeOut gives 0 instead of a division.
            const float out = s.age - s.fadeIn;
            amount = s.fadeOut > 0 ? std::max(0.0f, 1 - out / s.fadeOut) : 0;
        }
        sum += Vec3(Noise(s.tick, 1), Noise(s.tick, 2), Noise(s.tick, 3)) * (s.magnitude * amount);
    }
    shakes_.erase(std::remove_if(shakes_.begin(), shakes_.end(),
                                 [](const Shake& s) { return s.age >= s.fadeIn + s.fadeOut; }),
                  shakes_.end());
    positionOffset_ = sum * positionInfluence;
    rotationOffset_ = sum * rotationInfluence;
}

void CameraShaker::Describe(Fields<CameraShaker>& f) {
    f.Field("positionInfluence", &CameraShaker::positionInfluence,
            "Position offset per unit of shake.")
        .Field("rotationInfluence", &CameraShaker::rotationInfluence,
               "Degrees of rotation per unit of shake.");
}

}  // namespace cf
