#pragma once
#include <array>
#include <string_view>

#include "platform/EnumNames.h"

namespace cf {

// Which zone of a station a trigger is; also its index in the station's zone list.
enum class TypeTrigger : int { PayZone = 0, StayNewBot = 1, MergeBot = 2 };

template <>
struct EnumNames<TypeTrigger> {
    static constexpr std::array<std::string_view, 3> names{"PayZone", "StayNewBot", "MergeBot"};
};

}  // namespace cf
