/*
 * Creates spectators for a station, up to one per point, and returns them to the caller. Both
 * public methods spawn through SpawnOne and differ only in whether the newcomer walks to its point
 * or is placed on it.
 */
#include "idle/SpectatorSpawner.h"

#include "idle/SpectatorsPoints.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/Math3D.h"
#include "platform/Random.h"

namespace cf {

// Failed spawns are skipped and take no point, so the result can be shorter than the point count,
// but it holds no null entries from them.
std::vector<Ref<Spectator>> SpectatorSpawner::SpawnSpectatorsInSpawner(SpectatorsPoints& points) {
    std::vector<Ref<Spectator>> spectators;
    const int count = points.GetCountPoints();
    for (int i = 0; i < count; ++i) {
        if (Spectator* s = SpawnOne()) {
            s->SetSpectatorsPoints(points);
            spectators.emplace_back(s);
        }
    }
    return spectators;
}

std::vector<Ref<Spectator>> SpectatorSpawner::SpawnSpectatorsInPoints(SpectatorsPoints& points) {
    std::vector<Ref<Spectator>> spectators;
    const int count = points.GetCountPoints();
    for (int i = 0; i < count; ++i) {
        if (Spectator* s = SpawnOne()) {
            s->SetPointsInSpawnBot(points);
            spectators.emplace_back(s);
        }
    }
    return spectators;
}

Spectator* SpectatorSpawner::SpawnOne() {
    if (spectatorPrefab.empty())
        return nullptr;
    // The upper bound is exclusive: with 3 prefabs the pick is 0, 1 or 2, so it is a valid index.
    const int pick = Random::Range(0, static_cast<int>(spectatorPrefab.size()));
    const Template* t = spectatorPrefab[static_cast<size_t>(pick)].get();
    if (!t)
        return nullptr;
    GameObject* copy = Engine::Current().scene.Spawn(*t, transform().position(), math::Identity(),
                                                     transform().parent());
    return copy ? copy->GetComponent<Spectator>() : nullptr;
}

void SpectatorSpawner::Describe(Fields<SpectatorSpawner>& f) {
    f.Field("spectatorPrefab", &SpectatorSpawner::spectatorPrefab,
            "Spectator figures; each new spectator is one of them, picked at random.");
}

}  // namespace cf
