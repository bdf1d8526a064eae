#include "bots/Bot.h"

#include "platform/ComponentRegistry.h"

namespace cf {

void Bot::Describe(Fields<Bot>& f) {
    f.Field("NameBot", &Bot::NameBot, "Key of the bot's kind in the bot catalogue.")
        .Field("typeBot", &Bot::typeBot, "Melee (Fight) or ranged (Shoot).")
        .Field("rankBot", &Bot::rankBot, "Rank; Thor strikes with lightning.")
        .Field("countHealth", &Bot::countHealth, "Starting health points.")
        .Field("mergeLevel", &Bot::mergeLevel, "Merge level, counted from 0.")
        .Field("forceDamage", &Bot::forceDamage, "Damage per hit, strike or arrow.")
        .Field("moveSpeed", &Bot::moveSpeed, "Navigation speed while chasing in battle.")
        .Field("moveToTarget", &Bot::moveToTarget, "Default duration in seconds of a timed move.")
        .Field("delayShoot", &Bot::delayShoot, "Seconds between two shots.");
}

}  // namespace cf
