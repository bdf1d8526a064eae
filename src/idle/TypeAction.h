#pragma once
#include <array>
#include <string_view>

#include "platform/EnumNames.h"

namespace cf {

// The kind of an action station; a label of its template, read by nothing.
enum class TypeAction : int {
    None = 0,
    Boxing = 1,
    GymPush = 2,
    Paint = 3,
    GymGimnastic = 4,
    Pedestal = 5,
    ArenaFight = 6,
    ArmWrestling = 7
};

template <>
struct EnumNames<TypeAction> {
    static constexpr std::array<std::string_view, 8> names{"None",       "Boxing",       "GymPush",
                                                           "Paint",      "GymGimnastic", "Pedestal",
                                                           "ArenaFight", "ArmWrestling"};
};

}  // namespace cf
