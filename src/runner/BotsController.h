#pragma once
#include "platform/Behaviour.h"

namespace cf {

// The crowd controller of a level; steering, recruits and the end of the track.
class BotsController : public Behaviour {};

}  // namespace cf
