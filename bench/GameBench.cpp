// What the whole game does now and then rather than every frame: starting, spawning a level, and
// saving the profile, each as the main thread waits for it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BenchEngine.h"
#include "FrameTimes.h"
#include "Game.h"
#include "core/GameCore.h"
#include "persistence/GameData.h"
#include "platform/Engine.h"
#include "platform/nav/NavSystem.h"
#include "platform/nav/NavigationWorld.h"

extern char** environ;

namespace cf {
namespace {

// The game's start in this process, as the app runs it: the game made, the assets loaded and
// checked, the scene spawned, and its first frame. Each start has a data folder of its own that
// no earlier start wrote, as a first launch finds it.
void BM_Boot(benchmark::State& state) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("crowdforge-bench-boot-" + std::to_string(::getpid()));
    FrameTimes times;
    int run = 0;
    for (auto _ : state) {
        const auto start = FrameTimes::Clock::now();
        {
            GameOptions options;
            options.dataDir = (dir / std::to_string(run++)).string();
            options.echoLog = false;
            options.seed = 7;
            Game game(options);
            if (!game.Boot()) {
                state.SkipWithError("the game did not boot");
                break;
            }
            game.Frame();
            state.SetIterationTime(times.Add(start));
            state.PauseTiming();  // the game's end is not its start
        }
        state.ResumeTiming();
    }
    times.Report(state);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_Boot)
    ->Iterations(std::max(1, BenchFrames() / 60))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The game's binary: CROWDFORGE_BINARY, else the app built next to this benchmark.
std::string GameBinary() {
    if (const char* b = std::getenv("CROWDFORGE_BINARY"); b && *b)
        return b;
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : (self.parent_path().parent_path() / "app" / "crowdforge").string();
}

// The whole launch as a player meets it, from the process's start. window:0 runs one headless
// frame, after which the script prints a data file: its first byte on the pipe is the end of
// the first frame (first_frame_ms), and the exit follows (the time). window:1 opens the window
// and draws one frame (needs a display: DISPLAY), timed to the process's exit, which the
// window gives no earlier sign of.
void BM_Launch(benchmark::State& state) {
    const bool window = state.range(0) != 0;
    if (window && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        state.SkipWithError("no display for the window (set DISPLAY, e.g. under Xvfb)");
        return;
    }
    const std::string binary = GameBinary();
    std::error_code ec;
    if (binary.empty() || !std::filesystem::exists(binary, ec)) {
        state.SkipWithError("no game binary (set CROWDFORGE_BINARY)");
        return;
    }
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("crowdforge-bench-launch-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir, ec);
    const std::string script = (dir / "one-frame.txt").string();
    std::ofstream(script) << "frames 1\ndump file data/USER_DATA.json\n";
    FrameTimes times, firstFrames;
    int run = 0;
    for (auto _ : state) {
        const std::string data = (dir / std::to_string(run++)).string();
        std::vector<std::string> args{binary, "--data-dir", data, "--seed", "7"};
        if (window)
            args.insert(args.end(), {"--window", "--quit-after", "1"});
        else
            args.insert(args.end(), {"--headless", "--script", script});
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        if (::pipe(out) != 0) {
            state.SkipWithError("no pipe");
            break;
        }
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_adddup2(&quiet, out[1], 1);
        posix_spawn_file_actions_addclose(&quiet, out[0]);
        posix_spawn_file_actions_addclose(&quiet, out[1]);
        posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
        const auto start = FrameTimes::Clock::now();
        pid_t pid = 0;
        const int spawned =
            posix_spawn(&pid, binary.c_str(), &quiet, nullptr, argv.data(), environ);
        ::close(out[1]);
        bool first = true;
        char buf[4096];
        while (spawned == 0) {
            const ssize_t n = ::read(out[0], buf, sizeof buf);
            if (n > 0 && first && !window) {
                firstFrames.Add(start);
                first = false;
            }
            if (n == 0 || (n < 0 && errno != EINTR))
                break;
        }
        ::close(out[0]);
        int status = 0;
        if (spawned == 0)
            ::waitpid(pid, &status, 0);
        state.SetIterationTime(times.Add(start));
        posix_spawn_file_actions_destroy(&quiet);
        if (spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the game did not start and stop cleanly");
            break;
        }
    }
    times.Report(state);
    firstFrames.Report(state, "first_frame_");
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_Launch)
    ->ArgNames({"window"})
    ->Arg(0)
    ->Arg(1)
    ->Iterations(std::max(1, BenchFrames() / 40))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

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
