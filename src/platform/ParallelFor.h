#pragma once
#include <cstddef>
#include <functional>

namespace cf {

// Runs job(0) … job(n - 1), each once, on up to `threads` threads, the caller's among them, and
// returns when all have run. The jobs must not touch each other's data; in what order they run
// is not known. Builds without threads (the browser's) run them one after another.
void ParallelFor(std::size_t n, std::size_t threads, const std::function<void(std::size_t)>& job);

}  // namespace cf
