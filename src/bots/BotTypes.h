/*
 * Defines a bot's attack style and rank, each with a name table in value order: Thor, value 1, is
 * names[1].
 */
#pragma once
#include <array>
#include <string_view>

#include "platform/EnumNames.h"

namespace cf {

enum class TypeBot : int { Fight = 0, Shoot = 1 };
enum class RankBot : int { None = 0, Thor = 1 };

template <>
struct EnumNames<TypeBot> {
    static constexpr std::array<std::string_view, 2> names{"Fight", "Shoot"};
};
template <>
struct EnumNames<RankBot> {
    static constexpr std::array<std::string_view, 2> names{"None", "Thor"};
};

}  // namespace cf
