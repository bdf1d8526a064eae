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
    // How high both bots of a duel rise: low enough that the fight stays in the picture, under
    // the bar at the top of a phone's screen.
    static constexpr float kDuelRise = 2.5f;

    bool isBotRunner = true;
    bool isFight = false;

    void OnTriggerEnter(Collider& other) override;

    static void Describe(Fields<EnemyBot>& f);

  private:
    Routine PunchAnim(PlayerBot* targetBot);
};

}  // namespace cf
