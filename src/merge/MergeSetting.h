#pragma once
#include "platform/Behaviour.h"

namespace cf {

// The merge board of a level; picking, dragging, merging and the battle.
class MergeSetting : public Behaviour {};

}  // namespace cf
