#pragma once
#include "platform/Behaviour.h"

namespace cf {

template <class T>
class Fields;

// The camera director: glides, follows and the canvas attachment run as its routines.
class GameCamera : public Behaviour {
  public:
    static GameCamera* Instance();
    // Stops every camera routine.
    void StopAllAction();
    static void Describe(Fields<GameCamera>& f);
};

}  // namespace cf
