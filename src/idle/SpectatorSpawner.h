#pragma once
#include "platform/Behaviour.h"

namespace cf {

// Spawns the park's spectators.
class SpectatorSpawner : public Behaviour {};

}  // namespace cf
