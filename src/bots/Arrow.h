#pragma once
#include "platform/Behaviour.h"
#include "platform/Ref.h"
#include "platform/Routine.h"

namespace cf {

template <class T>
class Fields;
class Bot;

// A ranged bot's projectile: flies at its one target and hurts only it.
class Arrow : public Behaviour {
  public:
    float speedThrow = 0.4f;
    int forceDamage = 0;
    Ref<Bot> targetThrow;

    Arrow();

    void SetDamage(int damage) { forceDamage = damage; }
    void ActiveArrow(Bot* targetBot);

    static void Describe(Fields<Arrow>& f);

  private:
    Routine ThrowArrow();
    bool destroyScheduled_ = false;
};

}  // namespace cf
