#pragma once
#include "platform/Behaviour.h"

namespace cf {

template <class T>
class Fields;

// The playback state of a particle effect; the renderer emits and draws from it. Playback time
// advances with game time while playing (not while disabled or inactive, nor at time scale 0).
// A looping effect wraps around at its duration; any other stops there.
class ParticleSystem : public Behaviour {
  public:
    float duration = 5;
    bool loop = true;
    // Plays whenever the effect becomes active and enabled, as a spawned effect expects.
    bool playOnAwake = true;

    // Starts from time 0; an effect already playing goes on undisturbed.
    void Play();
    // Halts playback; time keeps the point reached.
    void Stop();
    bool isPlaying() const { return isPlaying_; }
    float time() const { return time_; }

    void OnEnable() override;
    void Update() override;
    static void Describe(Fields<ParticleSystem>& f);

  private:
    bool isPlaying_ = false;
    float time_ = 0;
};

}  // namespace cf
