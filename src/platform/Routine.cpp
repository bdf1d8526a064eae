/*
 * Notes in a suspending routine's shared state what it waits for; nothing is resumed here. The
 * scheduler's Due reads these fields at each tick, and waitFrame keeps the routine asleep for the
 * rest of the current frame.
 */
#include "platform/Routine.h"

#include "platform/Engine.h"

namespace cf {

void RoutineHandle::await_suspend(Routine::Handle h) const {
    auto& s = *h.promise().state;
    s.wait = RoutineState::Wait::Routine;
    s.other = state_;
    s.waitFrame = Engine::Current().time.frame;
}

void NextFrame::await_suspend(Routine::Handle h) const {
    auto& s = *h.promise().state;
    s.wait = RoutineState::Wait::Frame;
    s.waitFrame = Engine::Current().time.frame;
}

void WaitSeconds::await_suspend(Routine::Handle h) const {
    auto& s = *h.promise().state;
    const Engine& e = Engine::Current();
    s.wait = RoutineState::Wait::Seconds;
    s.waitFrame = e.time.frame;
    // The deadline is fixed on suspending: at clock 10.0, a wait of 2.5 seconds gives 12.5.
    s.resumeAt = e.time.clock + seconds;
}

void WaitUntil::await_suspend(Routine::Handle h) const {
    auto& s = *h.promise().state;
    s.wait = RoutineState::Wait::Until;
    s.waitFrame = Engine::Current().time.frame;
    s.until = condition;
}

}  // namespace cf
