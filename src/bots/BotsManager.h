#pragma once
#include "platform/Behaviour.h"
#include "platform/Ref.h"

namespace cf {

template <class T>
class Fields;

// A scene-wide singleton that holds nothing.
class BotsManager : public Behaviour {
  public:
    static BotsManager* Instance();

    static void Describe(Fields<BotsManager>& f);
};

}  // namespace cf
