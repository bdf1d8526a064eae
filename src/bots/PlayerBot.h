#pragma once
#include "bots/Bot.h"

namespace cf {

template <class T>
class Fields;
class Collider;

// A bot on the player's side: a recruit on the track joins the crowd when a crowd member touches
// it, and a recruit or crowd member dies on a trap.
class PlayerBot : public Bot {
  public:
    bool isStartBot = false;
    bool isAddToList = false;
    bool isRemoveToList = false;

    PlayerBot();

    // From now on the bot ignores crowd members and traps.
    void StopDetect();

    void Start() override;
    void OnTriggerEnter(Collider& other) override;

    static void Describe(Fields<PlayerBot>& f);

  private:
    void AddToStack();
    void RemoveInStack();
};

}  // namespace cf
