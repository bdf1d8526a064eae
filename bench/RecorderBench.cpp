// A frame as the window runs it, with the session recorder on and off. The window always
// records, so whatever the recorder does to keep its state checks is paid in frames the player
// sees: its worst frames matter, not its mean.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "FrameTimes.h"
#include "Game.h"
#include "autoplay/AutoPlayer.h"
#include "platform/SessionRecorder.h"

namespace cf {
namespace {

// The autoplay agent plays from a fresh profile (a runner level, its merge and battle, then
// the park) while each frame is timed from the router's look at the input to the end of the
// recorder's work, as in the window's frame. The agent's own thinking is left out: a player
// costs nothing. recorder:0 and recorder:1 play the very same frames.
void BM_RecordedFrame(benchmark::State& state) {
    const bool recording = state.range(0) != 0;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("crowdforge-bench-recorder-" + std::to_string(::getpid()) +
                                       "-" + std::to_string(state.range(0)));
    {
        constexpr std::uint32_t kSeed = 3;
        GameOptions options;
        options.dataDir = dir.string();
        options.echoLog = false;
        options.seed = kSeed;
        Game game(options);
        SessionRecorder recorder;
        if (recording) {
            recorder.Begin(game.engine(), kSeed, game.options().assetsDir);
            game.SetRecorder(&recorder);
        }
        if (!game.Boot()) {
            state.SkipWithError("the game did not boot");
            return;
        }
        AutoPlayer agent(kSeed);
        // Into the level: the start button and the first frames of the run.
        for (int i = 0; i < 90; ++i) {
            agent.Act(game.engine());
            game.Frame();
        }
        FrameTimes times;
        for (auto _ : state) {
            agent.Act(game.engine());
            const auto start = FrameTimes::Clock::now();
            game.router().BeforeFrame();
            game.Frame();
            state.SetIterationTime(times.Add(start));
        }
        times.Report(state);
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
