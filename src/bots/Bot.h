#pragma once
#include <string>

#include "platform/Behaviour.h"
#include "platform/EnumNames.h"

namespace cf {

template <class T>
class Fields;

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

// The fighter figure shared by all three phases: its kind, rank and merge level.
class Bot : public Behaviour {
  public:
    std::string NameBot;
    TypeBot typeBot = TypeBot::Fight;
    RankBot rankBot = RankBot::None;
    int countHealth = 0;
    int mergeLevel = 0;
    int forceDamage = 0;
    float moveSpeed = 0;
    float moveToTarget = 0;
    float delayShoot = 0;

    static void Describe(Fields<Bot>& f);
};

}  // namespace cf
