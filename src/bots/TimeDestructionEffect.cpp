#include "bots/TimeDestructionEffect.h"

#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"

namespace cf {

void TimeDestructionEffect::Start() {
    thisEffect = gameObject().GetComponent<ParticleSystem>();
    timeDestroy = thisEffect ? thisEffect->duration - 0.2f : 0.0f;
}

void TimeDestructionEffect::Update() {
    // An effect without particles has no playback to wait for; it ends at once rather than
    // staying in the scene for good.
    if (thisEffect && thisEffect->time() < timeDestroy)
        return;
    if (isOnlyDeactivate)
        gameObject().SetActive(false);
    else
        Engine::Current().scene.Destroy(&gameObject());
}

void TimeDestructionEffect::Describe(Fields<TimeDestructionEffect>& f) {
    f.State("thisEffect", &TimeDestructionEffect::thisEffect,
            "The particle effect on the same object, found on first activation.")
        .Field("isOnlyDeactivate", &TimeDestructionEffect::isOnlyDeactivate,
               "At the end hide the effect's object instead of destroying it.")
        .State("timeDestroy", &TimeDestructionEffect::timeDestroy,
               "Playback time at which the effect ends: its duration - 0.2 s.");
}

}  // namespace cf
