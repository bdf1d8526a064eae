#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Routine.h"

namespace cf {

class Behaviour;
class Log;

// Runs routines and delayed calls in the order they were started.
class RoutineScheduler {
  public:
    explicit RoutineScheduler(Log& log) : log_(log) {}
    ~RoutineScheduler();

    // Runs the routine synchronously up to its first wait.
    RoutineHandle Start(Behaviour& owner, Routine routine, std::uint64_t frame);
    void Stop(const RoutineHandle& handle);
    void StopAll(const Behaviour& owner);

    void Invoke(Behaviour& owner, std::string method, double dueAt, std::uint64_t frame);
    void CancelInvoke(const Behaviour& owner, const std::string& method);  // empty: all
    bool IsInvoking(const Behaviour& owner, const std::string& method) const;
    // Drops everything the owner started; called when the behaviour is destroyed.
    void Forget(const Behaviour& owner);

    // Step of the frame: resumes what is due at this clock and frame.
    void Tick(double clock, std::uint64_t frame);
    std::size_t ActiveCount() const;

  private:
    struct Entry {
        Behaviour* owner = nullptr;
        std::weak_ptr<char> ownerToken;
        std::shared_ptr<RoutineState> routine;  // null for a delayed call
        std::string method;
        double dueAt = 0;
        std::uint64_t startFrame = 0;
        bool cancelled = false;
    };
    void Resume(Entry& e);
    void Finish(RoutineState& s);
    bool Due(const Entry& e, double clock, std::uint64_t frame) const;

    Log& log_;
    std::vector<std::shared_ptr<Entry>> entries_;
};

}  // namespace cf
