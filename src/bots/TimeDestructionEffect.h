#pragma once
#include "platform/Behaviour.h"
#include "platform/ParticleSystem.h"
#include "platform/Ref.h"

namespace cf {

template <class T>
class Fields;

// Removes a spawned effect shortly before its particle playback ends, so whoever spawned it
// never has to.
class TimeDestructionEffect : public Behaviour {
  public:
    Ref<ParticleSystem> thisEffect;
    bool isOnlyDeactivate = false;
    float timeDestroy = 0;

    void Start() override;
    void Update() override;

    static void Describe(Fields<TimeDestructionEffect>& f);
};

}  // namespace cf
