#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// The browser build without threads flushes inline: its MEMFS flush costs nothing, and the
// page keeps its own copy of the folder in IndexedDB.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define CF_SAVE_FLUSH_INLINE 1
#else
#define CF_SAVE_FLUSH_INLINE 0
#endif

namespace cf {

// Runs the waits for the disk away from the main thread, one at a time, in the order they were
// posted. The thread starts with the first task; the destructor runs what is still queued.
class SaveFlusher {
  public:
    SaveFlusher() = default;
    ~SaveFlusher();
    SaveFlusher(const SaveFlusher&) = delete;
    SaveFlusher& operator=(const SaveFlusher&) = delete;

    void Post(std::function<void()> task);
    // Returns once every task posted so far has run.
    void Drain();

  private:
#if !CF_SAVE_FLUSH_INLINE
    void Run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> queue_;
    bool busy_ = false;
    bool stop_ = false;
    std::thread thread_;
#endif
};

}  // namespace cf
