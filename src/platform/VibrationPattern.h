#pragma once
#include <vector>

#include "platform/HapticsService.h"

namespace cf {

// A vibration motor's on/off pattern in milliseconds (on, off, on, ...) for each haptic type:
// the type alone decides it, and every type feels different.
std::vector<int> VibrationPattern(HapticTypes type);

}  // namespace cf
