/*
 * Spreads job indices over the calling thread and a pool of helpers that all draw from one shared
 * counter, so a slow job holds up only the thread running it.
 */
#include "platform/ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <vector>
#ifndef __EMSCRIPTEN__
#include <thread>
#endif

namespace cf {

void ParallelFor(std::size_t n, std::size_t threads, const std::function<void(std::size_t)>& job) {
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t k = next++; k < n; k = next++)
            job(k);
    };
#ifdef __EMSCRIPTEN__
    (void)threads;
    work();
#else
    const std::size_t cores = std::max(std::thread::hardware_concurrency(), 1u);
    // One place is the caller's: threads 8, n 3 and 4 cores give 3 - 1 = 2 helpers.
    const std::size_t helpers = std::min({threads, n, cores}) - (n > 0 && threads > 0 ? 1 : 0);
    std::vector<std::thread> pool;
    pool.reserve(helpers);
    for (std::size_t i = 0; i < helpers; ++i)
        pool.emplace_back(work);
    work();
    for (std::thread& t : pool)
        t.join();
#endif
}

}  // namespace cf
