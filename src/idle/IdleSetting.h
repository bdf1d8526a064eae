#pragma once
#include "platform/Behaviour.h"

namespace cf {

// The idle park controller of a level; stations, avatar and its save file.
class IdleSetting : public Behaviour {};

}  // namespace cf
