#pragma once
#include "platform/Behaviour.h"

namespace cf {

template <class T>
class Fields;

// Applies the display settings at start-up.
class MainCore : public Behaviour {
  public:
    void Awake() override;
    static void Describe(Fields<MainCore>&) {}
};

}  // namespace cf
