// A frame as the window runs it, with the session recorder on and off. The window always
// records, so whatever the recorder does to keep its state checks is paid in frames the player
// sees: its worst frames matter, not its mean.
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include <filesystem>
#include <string>
#include <system_error>

#include "FrameTimes.h"
#include "Game.h"
#include "autoplay/AutoPlayer.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/SessionRecorder.h"
#include "platform/gles/WorldScene.h"

namespace cf {
namespace {

// This thread's processor time in seconds: on a shared machine a frame's wall time holds the
// time slices other processes took, which say nothing about the frame.
double ThreadSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Median, 99th percentile and worst of times given in seconds, as FrameTimes reports them.
void ReportSeconds(benchmark::State& state, std::vector<double> s, const std::string& prefix) {
    if (s.empty())
        return;
    std::sort(s.begin(), s.end());
    auto at = [&](double q) {
        return s[std::min(s.size() - 1, static_cast<size_t>(q * static_cast<double>(s.size())))];
    };
    state.counters[prefix + "median_ms"] = at(0.5) * 1e3;
    state.counters[prefix + "p99_ms"] = at(0.99) * 1e3;
    state.counters[prefix + "max_ms"] = s.back() * 1e3;
}

// The autoplay agent plays from a fresh profile (a runner level, its merge and battle, then
// the park) while each frame is timed as the window runs it: the router's look at the input,
// the recorder before and after the engine's frame, and the CPU side of drawing it (the walk
// of the scene into posed instances; the GL calls are left out, as there is no window). The
// agent's own thinking is left out too: a player costs nothing. recorder:0 and recorder:1
// play the very same frames. Wall times as the player waits for them; cpu_ the thread's
// processor time in the frame, recorder_cpu_ the recorder's own part of that, and
// recorder_check_cpu_ that part in the frames that end a round of checks.
void BM_RecordedFrame(benchmark::State& state) {
    const bool recording = state.range(0) != 0;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("crowdforge-bench-recorder-" + std::to_string(::getpid()) +
                                       "-" + std::to_string(state.range(0)));
    {
        constexpr std::uint32_t kSeed = 3;
        constexpr double kFrame = 1.0 / 60;
        GameOptions options;
        options.dataDir = dir.string();
        options.echoLog = false;
        options.seed = kSeed;
        Game game(options);
        Engine& e = game.engine();
        SessionRecorder recorder;
        if (recording)
            recorder.Begin(e, kSeed);
        if (!game.Boot()) {
            state.SkipWithError("the game did not boot");
            return;
        }
        AutoPlayer agent(kSeed);
        // Into the level: the start button and the first frames of the run.
        for (int i = 0; i < 90; ++i) {
            agent.Act(e);
            recorder.BeforeFrame(kFrame);
            e.Frame(kFrame);
            recorder.AfterFrame();
        }
        WorldFrame drawn;
        FrameTimes times;
        std::vector<double> cpu, recorderCpu, recorderCheckCpu;
        for (auto _ : state) {
            agent.Act(e);
            const auto start = FrameTimes::Clock::now();
            const double cpuStart = ThreadSeconds();
            game.router().BeforeFrame();
            recorder.BeforeFrame(kFrame);
            e.Frame(kFrame);
            const double recorderStart = ThreadSeconds();
            recorder.AfterFrame();
            const double recorderEnd = ThreadSeconds();
            if (const Camera* camera = Camera::main())
                CollectWorld(
                    e.scene, e.templates.art(), *camera,
                    static_cast<float>(e.screen.width) / static_cast<float>(e.screen.height),
                    static_cast<float>(e.time.clock), drawn);
            benchmark::DoNotOptimize(drawn.instances.data());
            state.SetIterationTime(times.Add(start));
            cpu.push_back(ThreadSeconds() - cpuStart);
            recorderCpu.push_back(recorderEnd - recorderStart);
            // The frames that end a round also write the check line and look at the files.
            if (e.time.frame % SessionRecorder::kCheckEvery == 0)
                recorderCheckCpu.push_back(recorderEnd - recorderStart);
        }
        times.Report(state);
        ReportSeconds(state, cpu, "cpu_");
        ReportSeconds(state, recorderCpu, "recorder_cpu_");
        ReportSeconds(state, recorderCheckCpu, "recorder_check_cpu_");
        state.counters["recorded_kb"] = static_cast<double>(recorder.Text().size()) / 1024.0;
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_RecordedFrame)
    ->ArgNames({"recorder"})
    ->Arg(0)
    ->Arg(1)
    ->Iterations(BenchFrames() * 3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace cf
