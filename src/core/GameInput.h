#pragma once
#include "platform/Behaviour.h"
#include "platform/Types.h"

namespace cf {

template <class T>
class Fields;

// Reads the pointer for the runner and merge parts and routes it by the phase flags; the
// handlers of the start, restart and next buttons.
class GameInput : public Behaviour {
  public:
    static GameInput* Instance();

    RoutineHandle touchHandleCoroutine;
    Vec3 startTouchPosition = Vec3(0);

    GameInput();

    void ActivateController();
    void DeactivateController();
    Routine TouchHandle();
    void RunnerMechanic();
    void MergeMechanic();
    void StartLevel();
    void RestartLevel();
    void LevelPassed();

    static void Describe(Fields<GameInput>& f);
};

}  // namespace cf
