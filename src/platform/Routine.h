#pragma once
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include "platform/Coroutine.h"

namespace cf {

class Behaviour;

// Shared between a running routine, its handles and the scheduler.
struct RoutineState {
    enum class Wait { None, Frame, Seconds, Until, Routine };
    Wait wait = Wait::None;
    std::uint64_t waitFrame = 0;
    double resumeAt = 0;
    std::function<bool()> until;
    std::shared_ptr<RoutineState> other;

    coro::coroutine_handle<> handle;
    bool done = false;
    bool running = false;
    std::exception_ptr error;
};

// The return type of a timed routine: a coroutine of a behaviour that co_awaits the waits below.
class Routine {
  public:
    struct promise_type {
        std::shared_ptr<RoutineState> state = std::make_shared<RoutineState>();
        Routine get_return_object() {
            return Routine(coro::coroutine_handle<promise_type>::from_promise(*this));
        }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { state->error = std::current_exception(); }
    };
    using Handle = coro::coroutine_handle<promise_type>;

    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
    Routine& operator=(Routine&&) = delete;
    ~Routine() {
        if (h_)
            h_.destroy();
    }
    Handle Release() {
        Handle h = h_;
        h_ = nullptr;
        return h;
    }

  private:
    Handle h_;
};

// A handle of one started routine. Empty before the first start; stopping an ended routine does
// nothing; co_await on a handle waits until that routine ends.
class RoutineHandle {
  public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::shared_ptr<RoutineState> s) : state_(std::move(s)) {}
    bool IsEmpty() const { return state_ == nullptr; }
    bool IsRunning() const { return state_ && !state_->done; }
    explicit operator bool() const { return !IsEmpty(); }
    const std::shared_ptr<RoutineState>& state() const { return state_; }
    friend bool operator==(const RoutineHandle& a, const RoutineHandle& b) {
        return a.state_ == b.state_;
    }

    bool await_ready() const noexcept { return !state_ || state_->done; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}

  private:
    std::shared_ptr<RoutineState> state_;
};

// co_await NextFrame{}: resume in the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// co_await WaitSeconds{s}: resume once s seconds of game time have passed (at least one frame).
struct WaitSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// co_await WaitUntil{cond}: tested once per frame from the next frame on.
struct WaitUntil {
    std::function<bool()> condition;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

}  // namespace cf
