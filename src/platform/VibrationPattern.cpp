#include "platform/VibrationPattern.h"

namespace cf {

std::vector<int> VibrationPattern(HapticTypes type) {
    switch (type) {
        case HapticTypes::Selection:
            return {8};
        case HapticTypes::LightImpact:
            return {18};
        case HapticTypes::MediumImpact:
            return {32};
        case HapticTypes::HeavyImpact:
            return {55};
        // Outcomes are felt as rhythms rather than strengths: two quick taps, three heavy.
        case HapticTypes::Success:
            return {25, 60, 25};
        case HapticTypes::Failure:
            return {50, 40, 50, 40, 50};
    }
    return {};
}

}  // namespace cf
