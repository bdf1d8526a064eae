/*
 * Runs posted tasks on one worker thread, or directly inside Post in the inline build. Post queues
 * a task and wakes the worker, Run takes tasks from the front, and Drain waits until none is
 * queued or running.
 */
#include "platform/SaveFlusher.h"

#include <utility>

namespace cf {

#if CF_SAVE_FLUSH_INLINE

SaveFlusher::~SaveFlusher() = default;

void SaveFlusher::Post(std::function<void()> task) {
    task();
}

void SaveFlusher::Drain() {}

#else

SaveFlusher::~SaveFlusher() {
    {
        // Set under the lock, so the worker can't miss the wake-up between testing stop_ and going
        // to sleep.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();
}

void SaveFlusher::Post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(task));
        if (!thread_.joinable())
            thread_ = std::thread([this] { Run(); });
    }
    wake_.notify_one();
}

void SaveFlusher::Drain() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

void SaveFlusher::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (queue_.empty())
            return;  // stopping, and nothing is left to flush
        std::function<void()> task = std::move(queue_.front());
        queue_.pop_front();
        // The task runs unlocked so that Post need not wait for it; busy_ tells Drain that an
        // empty queue may still have work under way.
        busy_ = true;
        lock.unlock();
        task();
        lock.lock();
        busy_ = false;
        if (queue_.empty())
            idle_.notify_all();
    }
}

#endif

}  // namespace cf
