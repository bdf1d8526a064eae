/*
 * Keeps a playback clock and a playing flag, with no particles of its own. Play rewinds the clock,
 * Update advances it and decides at the end of a cycle whether to wrap or halt.
 */
#include "platform/ParticleSystem.h"

#include <cmath>

#include "platform/ComponentRegistry.h"
#include "platform/Time.h"

namespace cf {

void ParticleSystem::Play() {
    if (isPlaying_)
        return;
    isPlaying_ = true;
    time_ = 0;
}

void ParticleSystem::Stop() {
    isPlaying_ = false;
}

void ParticleSystem::OnEnable() {
    if (playOnAwake)
        Play();
}

void ParticleSystem::Update() {
    if (!isPlaying_)
        return;
    time_ += Time::deltaTime();
    if (time_ < duration)
        return;
    if (loop && duration > 0) {
        // Keeps the overshoot so cycles don't drift, even when one frame spans several: 12.3 with
        // a duration of 5 becomes 2.3. A duration of 0 never gets here, as fmod by zero is NaN.
        time_ = std::fmod(time_, duration);
    } else {
        time_ = duration > 0 ? duration : 0;
        isPlaying_ = false;
    }
}

void ParticleSystem::Describe(Fields<ParticleSystem>& f) {
    f.Field("duration", &ParticleSystem::duration, "Seconds of game time of one cycle.")
        .Field("loop", &ParticleSystem::loop, "Starts over at the end of each cycle.")
        .Field("playOnAwake", &ParticleSystem::playOnAwake,
               "Plays whenever the effect becomes active and enabled.")
        .State("isPlaying", &ParticleSystem::isPlaying_, "Playing now.")
        .State("time", &ParticleSystem::time_, "Seconds into the current cycle.");
}

}  // namespace cf
