// What the whole game does now and then rather than every frame: spawning a level, and saving
// the profile, each as the main thread waits for it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

#include <unistd.h>

#include "BenchEngine.h"
#include "FrameTimes.h"
#include "Game.h"
#include "core/GameCore.h"
#include "persistence/GameData.h"
#include "platform/Engine.h"
#include "platform/nav/NavSystem.h"
#include "platform/nav/NavigationWorld.h"

namespace cf {
namespace {

// A shipped level spawned by the game as it starts one, up to the end of its first frame:
// every template copy, the Start of every object in it and every bake those do. A level after
// the first finds its park baked already; with first_of_session:1 every spawn is the first,
// baking the park as the session's first level does.
void BM_LevelSpawn(benchmark::State& state) {
    const bool first = state.range(0) != 0;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("crowdforge-bench-spawn-" + std::to_string(::getpid()));
    {
        GameOptions options;
        options.dataDir = dir.string();
        options.echoLog = false;
        options.seed = 7;
        Game game(options);
        if (!game.Boot()) {
            state.SkipWithError("the game did not boot");
            return;
        }
        for (int i = 0; i < 3; ++i)
            game.Frame();
        GameCore* core = GameCore::Instance();
        GameData* data = GameData::Instance();
        if (!core || !data || !data->CurrentLvl) {
            state.SkipWithError("no level spawned");
            return;
        }
        FrameTimes times;
        size_t objects = 0;
        const int bakesBefore = game.engine().navigation.system().bakes();
        for (auto _ : state) {
            // The old level goes first, unmeasured: only the new one's cost is the spawn's.
            game.engine().scene.Destroy(data->CurrentLvl.get());
            game.Frame();
            if (first)
                game.engine().navigation.system().ForgetBakes();
            const size_t before = game.engine().scene.objects().size();
            const auto start = FrameTimes::Clock::now();
            core->SpawnLocation();
            game.Frame();
            state.SetIterationTime(times.Add(start));
            objects = game.engine().scene.objects().size() - before;
        }
        times.Report(state);
        state.counters["objects"] = static_cast<double>(objects);
        state.counters["bakes"] =
            benchmark::Counter(game.engine().navigation.system().bakes() - bakesBefore,
                               benchmark::Counter::kAvgIterations);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_LevelSpawn)
    ->ArgNames({"first_of_session"})
    ->Arg(0)
    ->Arg(1)
    ->Iterations(std::max(1, BenchFrames() / 20))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Profile saves spaced as coins taken along a track: one save, then a few frames of play
// before the next, so the disk has done with each save (its flush, the last good copy kept,
// the file it replaced let go) before the next comes. Measured is everything the main thread
// runs for a save: the call, and the end of the frame that says what failed.
void BM_Save(benchmark::State& state) {
    constexpr auto kFramesBetween = std::chrono::microseconds(3 * 16667);
    BenchEngine bench;
    GameData* data = bench.e.scene.CreateObject("GameData")->AddComponent<GameData>();
    bench.e.storage.WaitForFlushes();
    const auto changesBefore = bench.e.storage.changes();
    FrameTimes times;
    for (auto _ : state) {
        ++data->userData.money;
        const auto start = FrameTimes::Clock::now();
        data->SaveUserData();
        bench.e.storage.ReportFlushFailures();
        state.SetIterationTime(times.Add(start));
        std::this_thread::sleep_for(kFramesBetween);
    }
    times.Report(state);
    state.counters["files_replaced"] =
        static_cast<double>(bench.e.storage.changes() - changesBefore);
}
BENCHMARK(BM_Save)
    ->Iterations(std::max(1, BenchFrames() / 2))
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cf
