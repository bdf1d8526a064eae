#pragma once
#include <vector>

#include "idle/Spectator.h"
#include "platform/Behaviour.h"
#include "platform/Ref.h"
#include "platform/TemplateRef.h"

namespace cf {

template <class T>
class Fields;
class SpectatorsPoints;

// The park's source of spectators: they are spawned where it stands, beside it under its
// parent, one per point of the station that asks.
class SpectatorSpawner : public Behaviour {
  public:
    std::vector<TemplateRef<Spectator>> spectatorPrefab;

    // New spectators that walk from here to the station's points.
    std::vector<Ref<Spectator>> SpawnSpectatorsInSpawner(SpectatorsPoints& points);
    // New spectators standing on the station's points already.
    std::vector<Ref<Spectator>> SpawnSpectatorsInPoints(SpectatorsPoints& points);

    static void Describe(Fields<SpectatorSpawner>& f);

  private:
    Spectator* SpawnOne();
};

}  // namespace cf
