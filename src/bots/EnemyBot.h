#pragma once
#include "bots/Bot.h"

namespace cf {

template <class T>
class Fields;
class Collider;
class PlayerBot;

// An enemy bot. On the track it fights one short duel with the first player bot that touches
// it, decided by merge level; on the enemy grid the runner rules are off.
class EnemyBot : public Bot {
  public:
    // How high both bots of a duel rise, in world units.
    static constexpr float kDuelRise = 9.0f;

    bool isBotRunner = true;
    bool isFight = false;

    void OnTriggerEnter(Collider& other) override;

    static void Describe(Fields<EnemyBot>& f);

  private:
    Routine PunchAnim(PlayerBot* targetBot);
};

}  // namespace cf
