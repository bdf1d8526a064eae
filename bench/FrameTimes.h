#pragma once
// Per-frame wall times under Google Benchmark's manual timing, reported as the median, the 99th
// percentile and the worst frame: a mean hides the frames that wait on the disk.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace cf {

// Frames per measurement: ten seconds at 60 frames a second, or CROWDFORGE_BENCH_FRAMES (the
// test run keeps them building and running with a handful).
inline int BenchFrames() {
    if (const char* n = std::getenv("CROWDFORGE_BENCH_FRAMES"); n && std::atoi(n) > 0)
        return std::atoi(n);
    return 600;
}

class FrameTimes {
  public:
    using Clock = std::chrono::steady_clock;

    // Seconds since then, kept as one frame's time.
    double Add(Clock::time_point since) {
        const double s = std::chrono::duration<double>(Clock::now() - since).count();
        ms_.push_back(s * 1e3);
        return s;
    }
    void Report(benchmark::State& state, const std::string& prefix = "") {
        if (ms_.empty())
            return;
        std::vector<double> v = ms_;
        std::sort(v.begin(), v.end());
        auto at = [&](double q) {
            return v[std::min(v.size() - 1,
                              static_cast<size_t>(q * static_cast<double>(v.size())))];
        };
        state.counters[prefix + "median_ms"] = at(0.5);
        state.counters[prefix + "p99_ms"] = at(0.99);
        state.counters[prefix + "max_ms"] = v.back();
    }

  private:
    std::vector<double> ms_;
};

}  // namespace cf
