/*
 * Keeps one entry for each started routine or delayed call and runs those that are due when Tick
 * is called. Start runs a routine at once up to its first wait; later ticks ask Due and continue
 * it through Resume. Stopping and forgetting mark entries and routine states, and Tick alone takes
 * entries out of the list. The scheduler owns the coroutine frames, while the state is shared with
 * handles and can outlive its frame.
 */
#include "platform/RoutineScheduler.h"

#include <algorithm>

#include "platform/Behaviour.h"
#include "platform/GameObject.h"
#include "platform/Log.h"

namespace cf {

namespace {
// Floating sums of frame times land a hair short of a round delay; do not lose a frame to that.
constexpr double kClockEpsilon = 1e-7;
}  // namespace

RoutineScheduler::~RoutineScheduler() {
    for (auto& e : entries_)
        if (e->routine && e->routine->handle) {
            e->routine->handle.destroy();
            e->routine->handle = nullptr;
        }
}

// Release takes the frame away from the Routine, whose destructor would otherwise destroy it on
// return. The routine may already have ended when the handle is returned, if it never had to wait.
RoutineHandle RoutineScheduler::Start(Behaviour& owner, Routine routine, std::uint64_t frame) {
    Routine::Handle h = routine.Release();
    auto state = h.promise().state;
    state->handle = h;
    auto e = std::make_shared<Entry>();
    e->owner = &owner;
    e->ownerToken = owner.LifeToken();
    e->routine = state;
    e->startFrame = frame;
    entries_.push_back(e);
    Resume(*e);
    return RoutineHandle(state);
}

// A routine that stops itself is still executing, so its frame can't be destroyed here. It is only
// marked done, and Resume calls Finish again once control is back and running is false.
void RoutineScheduler::Finish(RoutineState& s) {
    s.done = true;
    if (!s.running && s.handle) {
        s.handle.destroy();
        s.handle = nullptr;
    }
}

void RoutineScheduler::Resume(Entry& e) {
    RoutineState& s = *e.routine;
    if (s.done || !s.handle)
        return;
    // The old wait is cleared before resuming, because the next co_await inside the routine writes
    // its own into the same fields.
    s.wait = RoutineState::Wait::None;
    s.until = nullptr;
    s.other.reset();
    s.running = true;
    s.handle.resume();
    s.running = false;
    if (s.error) {
        try {
            std::rethrow_exception(s.error);
        } catch (const std::exception& ex) {
            log_.Write(std::string("A routine stopped with an error: ") + ex.what());
        } catch (...) {
            log_.Write("A routine stopped with an unknown error");
        }
        s.error = nullptr;
        s.done = true;
    }
    // The final suspend point keeps an ended frame in existence, so done() can be asked here and
    // Finish must destroy the frame.
    if (s.handle && s.handle.done())
        s.done = true;
    if (s.done) {
        e.cancelled = true;
        Finish(s);
    }
}

void RoutineScheduler::Stop(const RoutineHandle& handle) {
    if (!handle.state() || handle.state()->done)
        return;
    // Its entry finds the routine done at the next tick and drops it; no scan here, since a
    // crowd re-forming stops hundreds of moves at once.
    Finish(*handle.state());
}

// Stops routines only; the owner's delayed calls stay pending, unlike in Forget, which drops both.
void RoutineScheduler::StopAll(const Behaviour& owner) {
    for (auto& e : entries_) {
        if (e->owner != &owner || !e->routine || e->cancelled)
            continue;
        e->cancelled = true;
        Finish(*e->routine);
    }
}

void RoutineScheduler::Invoke(Behaviour& owner, std::string method, double dueAt,
                              std::uint64_t frame) {
    auto e = std::make_shared<Entry>();
    e->owner = &owner;
    e->ownerToken = owner.LifeToken();
    e->method = std::move(method);
    e->dueAt = dueAt;
    e->startFrame = frame;
    entries_.push_back(e);
}

void RoutineScheduler::CancelInvoke(const Behaviour& owner, const std::string& method) {
    for (auto& e : entries_)
        if (e->owner == &owner && !e->routine && (method.empty() || e->method == method))
            e->cancelled = true;
}

bool RoutineScheduler::IsInvoking(const Behaviour& owner, const std::string& method) const {
    for (const auto& e : entries_)
        if (e->owner == &owner && !e->routine && !e->cancelled && e->method == method)
            return true;
    return false;
}

void RoutineScheduler::Forget(const Behaviour& owner) {
    for (auto& e : entries_) {
        if (e->owner != &owner)
            continue;
        e->cancelled = true;
        if (e->routine)
            Finish(*e->routine);
    }
}

bool RoutineScheduler::Due(const Entry& e, double clock, std::uint64_t frame) const {
    // A delayed call never runs in the frame that asked for it, even with a due time already past.
    if (!e.routine)
        return frame > e.startFrame && clock + kClockEpsilon >= e.dueAt;
    const RoutineState& s = *e.routine;
    // A wait begun in frame 10 is first looked at in frame 11, whatever its kind.
    if (frame <= s.waitFrame)
        return false;
    switch (s.wait) {
        case RoutineState::Wait::None:
        case RoutineState::Wait::Frame:
            return true;
        case RoutineState::Wait::Seconds:
            // With resumeAt 12.5, a clock of 12.49999995 is already due, as the gap of 5e-8 is
            // below the epsilon.
            return clock + kClockEpsilon >= s.resumeAt;
        case RoutineState::Wait::Until:
            return !s.until || s.until();
        case RoutineState::Wait::Routine:
            return !s.other || s.other->done;
    }
    return true;
}

void RoutineScheduler::Tick(double clock, std::uint64_t frame) {
    // Entries added while this pass runs lie beyond n and wait for the next tick.
    const size_t n = entries_.size();
    for (size_t i = 0; i < n && i < entries_.size(); ++i) {
        // The copied pointer keeps the entry alive, and the index stays valid, when a resumed
        // routine starts another and entries_ reallocates.
        std::shared_ptr<Entry> e = entries_[i];
        if (e->cancelled)
            continue;
        if (e->routine && e->routine->done) {
            e->cancelled = true;
            continue;
        }
        // The owner pointer may dangle once its token has expired, so this test must come before
        // the owner is used.
        if (e->ownerToken.expired()) {
            e->cancelled = true;
            if (e->routine)
                Finish(*e->routine);
            continue;
        }
        if (!Due(*e, clock, frame))
            continue;
        if (e->routine) {
            Resume(*e);
        } else {
            // Marked before the call, so a method that invokes itself again adds a fresh entry and
            // this one still goes.
            e->cancelled = true;
            if (!e->owner->CallMethod(e->method))
                log_.Write("Trying to Invoke method: " + e->owner->TypeName() + "." + e->method +
                           " couldn't be called.");
        }
    }
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [](const std::shared_ptr<Entry>& e) { return e->cancelled; }),
                   entries_.end());
}

std::size_t RoutineScheduler::ActiveCount() const {
    return static_cast<std::size_t>(std::count_if(
        entries_.begin(), entries_.end(),
        [](const auto& e) { return !e->cancelled && !(e->routine && e->routine->done); }));
}

}  // namespace cf
