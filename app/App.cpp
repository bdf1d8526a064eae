#include "App.h"

#include <fmt/format.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <tuple>

#include "AutoplayRun.h"
#include "Game.h"
#include "HeadlessScript.h"
#include "Replay.h"
#include "content/ComponentCatalog.h"
#include "content/ContentLoader.h"
#include "content/DataFormatDoc.h"
#include "platform/FolderLock.h"
#include "platform/Notices.h"
#include "platform/Screen.h"
#include "platform/SessionRecorder.h"
#include "platform/StateDigest.h"
#include "platform/Storage.h"
#include "platform/sdl/WindowApp.h"

namespace cf {

namespace {

// One game per data folder: a second one would overwrite what the first saved. The folder is
// locked until lock goes; a refusal is said on standard error.
bool LockDataFolder(GameOptions& options, FolderLock& lock) {
    // Written back into the caller's options, so the game later opens the very folder that was
    // locked here.
    if (options.dataDir.empty())
        options.dataDir = Storage::DefaultDataFolder();
    std::error_code ec;
    // The error code keeps a failure from throwing. It is not looked at: what decides is whether
    // the lock below can be had.
    std::filesystem::create_directories(options.dataDir, ec);
    std::string error;
    if (!lock.Acquire(options.dataDir, &error)) {
        std::cerr << "crowdforge: " << error << "\n";
        return false;
    }
    // Holding the folder, no other game can be writing: what is left was killed half-way.
    Storage::RemoveStaleTemporaries(options.dataDir);
    return true;
}

// Where --record may write: not over a file the game keeps in its data folder (written at the
// end, it would replace the profile), only under its recordings/ or outside it.
bool RecordPathAllowed(const std::string& record, const std::string& dataDir, std::string& why) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::is_directory(record, ec)) {
        why = "it is a folder";
        return false;
    }
    const fs::path target = fs::weakly_canonical(fs::absolute(record, ec), ec);
    const fs::path data = fs::weakly_canonical(
        fs::absolute(dataDir.empty() ? Storage::DefaultDataFolder() : dataDir, ec), ec);
    const fs::path inside = target.lexically_relative(data);
    if (inside.empty() || *inside.begin() == "..")
        return true;
    if (*inside.begin() == "recordings" && std::distance(inside.begin(), inside.end()) > 1)
        return true;
    why = "it is inside the data folder " + data.string() +
          ", where it would replace the game's own files (write it elsewhere, or under the "
          "folder's recordings/)";
    return false;
}

// The documents the doc commands rewrite: ours are small regular files, and anything else (a
// folder, a device that never ends) is no document.
bool DocumentFile(const std::string& path, std::string& why) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const auto status = fs::status(path, ec);
    if (ec || !fs::exists(status)) {
        why = path + ": no such file";
        return false;
    }
    if (!fs::is_regular_file(status)) {
        why = path + ": not a regular file";
        return false;
    }
    if (fs::file_size(path, ec) > (4u << 20) || ec) {
        why = path + ": larger than 4 MiB, no document of ours";
        return false;
    }
    return true;
}

// A recording needs a seeded run; one the player did not seed gets one from the clock.
std::uint32_t SeedOf(GameOptions& options) {
    // The remainder is 0 to 4294967294 and so fits the 32 bits. It is stored in options, not just
    // returned: the game must run on the same seed the recording names. Call this before options
    // is moved away.
    if (!options.seed)
        options.seed = static_cast<std::uint32_t>(
            std::chrono::steady_clock::now().time_since_epoch().count() % 0xffffffffu);
    return *options.seed;
}

std::string AssetsOf(const GameOptions& options) {
    // The same fallback as in Game's constructor, worked out here for callers that need the folder
    // before or without a game.
    return options.assetsDir.empty() ? std::string(CROWDFORGE_DEFAULT_ASSETS) : options.assetsDir;
}

// A recording that could not be written is said to the player (notices, when the game is
// still there to post them), not only logged.
bool SaveRecording(const SessionRecorder& recorder, const std::string& path,
                   Notices* notices = nullptr) {
    std::string error;
    std::error_code ec;
    if (const auto folder = std::filesystem::path(path).parent_path(); !folder.empty())
        std::filesystem::create_directories(folder, ec);
    if (recorder.Save(path, error))
        return true;
    if (notices)
        notices->Post("The recording could not be saved", error);
    else
        std::cerr << "crowdforge: The recording could not be saved (" << error << ")\n";
    return false;
}

// noWindow: why the window did not open, when the player asked for none in particular.
// replay: the script must be a recording. record: where to write this run as one.
int RunHeadless(GameOptions options, const std::string& scriptPath,
                const std::string& noWindow = "", bool replay = false,
                const std::string& record = "") {
    std::string text;
    std::optional<std::filesystem::path> scratch;
    if (scriptPath.empty()) {
        text = HeadlessScript::BuiltIn();
        // The demonstration wins and loses levels: it must not touch a player's real profile.
        if (options.dataDir.empty()) {
            scratch = std::filesystem::temp_directory_path() /
                      ("crowdforge-demo-" + std::to_string(::getpid()));
            options.dataDir = scratch->string();
        }
        std::cout << "crowdforge: " << (noWindow.empty() ? "" : "no window: " + noWindow + "; ")
                  << "running the built-in headless script (data in " << options.dataDir << ")\n";
    } else if (std::string why; !HeadlessScript::ReadFile(scriptPath, text, why, replay)) {
        std::cerr << "crowdforge: cannot read the " << (replay ? "recording " : "script ")
                  << scriptPath << ": " << why << "\n";
        return 2;
    }
    HeadlessScript script;
    std::vector<std::string> errors;
    if (!script.Parse(std::move(text), errors, replay)) {
        for (const auto& e : errors)
            std::cerr << (scriptPath.empty() ? "built-in" : scriptPath) << ": " << e << "\n";
        return 2;
    }
    const HeadlessScript::Start& start = script.start();
    if (replay && !start.recording) {
        std::cerr << "crowdforge: " << scriptPath << " is not a recording (no recording line)\n";
        return 2;
    }
    if (start.recording) {
        options.seed = start.seed;
        if (options.dataDir.empty()) {
            scratch = std::filesystem::temp_directory_path() /
                      ("crowdforge-replay-" + std::to_string(::getpid()));
            std::error_code ec;
            std::filesystem::remove_all(*scratch, ec);
            options.dataDir = scratch->string();
        }
        std::string why;
        if (!Replay::PrepareFolder(start, options.dataDir, why)) {
            std::cerr << "crowdforge: " << why << "\n";
            return 2;
        }
        if (!start.assetsDigest.empty() &&
            StateDigest::AssetsDigest(AssetsOf(options)) != start.assetsDigest)
            std::cerr << "crowdforge: the assets differ from the recording's; the replay goes "
                         "on, and a changed rule shows at the first check it changes\n";
    }
    // Logs go to the trace; standard output is left to what the script dumps.
    options.echoLog = false;
    SessionRecorder recorder;
    const std::uint32_t seed = record.empty() ? 0 : SeedOf(options);
    FolderLock lock;
    if (!LockDataFolder(options, lock))
        return 2;
    Game game(std::move(options));
    game.engine().notices.SetEcho(&std::cerr);
    if (!record.empty()) {
        recorder.Begin(game.engine(), seed);
        game.SetRecorder(&recorder);
    }
    if (!game.Boot()) {
        for (const auto& e : game.errors())
            std::cerr << e << "\n";
        return 2;
    }
    const bool ok = script.Run(game, std::cout, errors);
    for (const auto& e : errors)
        std::cerr << scriptPath << ": " << e << "\n";
    recorder.End();
    if (!record.empty() && !SaveRecording(recorder, record, &game.engine().notices))
        return 2;
    if (ok && start.recording)
        std::cout << "crowdforge: replayed " << scriptPath << " to frame "
                  << game.engine().time.frame << ", every check the same\n";
    if (scratch) {
        std::error_code ec;
        std::filesystem::remove_all(*scratch, ec);
    }
    // The trace is the run's output as much as the dumps: one cut short is no success.
    return ok && game.engine().trace.failure().empty() ? 0 : 1;
}

// scratch: play on a folder of its own that is removed afterwards, so a demonstration leaves a
// player's profile alone.
int RunAutoplayHeadless(GameOptions options, const AutoplayOptions& autoplay, bool scratch,
                        const std::string& noWindow = "", const std::string& record = "") {
    std::optional<std::filesystem::path> folder;
    // A folder the player named is used as it is, even for a demonstration; only the unnamed case
    // gets a temporary one.
    if (scratch && options.dataDir.empty()) {
        folder = std::filesystem::temp_directory_path() /
                 ("crowdforge-autoplay-" + std::to_string(::getpid()));
        options.dataDir = folder->string();
    }
    options.echoLog = false;
    FolderLock lock;
    if (!LockDataFolder(options, lock))
        return 2;
    // With plain --autoplay --headless neither holds, and the output begins directly with the
    // level lines.
    if (!noWindow.empty() || folder)
        std::cout << "crowdforge: " << (noWindow.empty() ? "" : "no window: " + noWindow + "; ")
                  << "the autoplay agent plays " << autoplay.levels << " levels headless"
                  << (folder ? " (data in " + folder->string() + ")" : "") << "\n";
    AutoplayOptions withNotices = autoplay;
    withNotices.notices = &std::cerr;
    SessionRecorder recorder;
    if (!record.empty()) {
        // RunAutoplay tells the recorder 0 when the game has no seed, so without this the
        // recording would name a seed the game did not run on. The agent's own seed serves for
        // both.
        if (!options.seed)
            options.seed = autoplay.seed;
        withNotices.recorder = &recorder;
    }
    const AutoplayResult result = RunAutoplay(options, withNotices, &std::cout);
    if (!record.empty()) {
        // RunAutoplay records the first launch only; the file is still good up to that point, so
        // this is a remark and not a failure.
        if (result.relaunches > 0)
            std::cerr << "crowdforge: the recording ends where the game was started again\n";
        // Comes before the boot errors are reported, so a recording is written for a failed run as
        // well.
        if (!SaveRecording(recorder, record))
            return 2;
    }
    for (const auto& e : result.errors)
        std::cerr << e << "\n";
    if (!result.errors.empty())
        return 2;
    int won = 0, lost = 0, stuck = 0;
    // The conditional picks one of the three counters itself, not its value, and += raises it. An
    // outcome other than "won" and "lost" counts as given up.
    for (const auto& r : result.runs)
        (r.outcome == "won" ? won : r.outcome == "lost" ? lost : stuck) += 1;
    std::cout << fmt::format("autoplay: {} level runs, {} won, {} lost, {} given up\n",
                             result.runs.size(), won, lost, stuck);
    if (folder) {
        std::error_code ec;
        std::filesystem::remove_all(*folder, ec);
    }
    // Levels won and money earned that are not on disk are not progress: no success then.
    if (result.unsaved) {
        std::cerr << "crowdforge: the progress of this run could not be saved\n";
        return 1;
    }
    return 0;
}

// The window always records, from before the boot, so that F9 or the debug panel can save the
// session whenever a player meets a bug; the run is seeded for that. record: also written
// there when the window closes.
int RunWindowed(GameOptions options, GameWindow& window, const std::string& record) {
    // The lock, the game and its recorder are shared with the window: in a browser the frames
    // run after this returns.
    struct Playing {
        FolderLock lock;
        SessionRecorder recorder;
        std::optional<Game> game;
    };
    auto playing = std::make_shared<Playing>();
    if (!LockDataFolder(options, playing->lock))
        return 2;
    const std::uint32_t seed = SeedOf(options);
    Game& game = playing->game.emplace(std::move(options));
    game.engine().notices.SetEcho(&std::cerr);
    playing->recorder.Begin(game.engine(), seed);
    if (!game.Boot()) {
        for (const auto& e : game.errors())
            std::cerr << e << "\n";
        return 2;
    }
    window.SetRecorder(&playing->recorder);
    const bool shown = window.Run(game.engine(), playing);
    if (!record.empty() && !SaveRecording(playing->recorder, record, &game.engine().notices))
        return 2;
    return shown ? 0 : 1;
}

// The agent plays in the window as it does headless, one line per level run, and the window
// closes once it has played its levels.
void AutoplayInWindow(WindowOptions& window, const AutoplayOptions& autoplay) {
    // Shared by both hooks, which run long after this function's locals are gone; copies of the
    // hooks still see one agent and one count.
    struct Watch {
        AutoPlayer agent;
        AutoplayOptions options;
        int runs = 0;
    };
    auto watch = std::make_shared<Watch>(Watch{AutoPlayer(autoplay.seed), autoplay, 0});
    window.beforeFrame = [watch](Engine& e) { watch->agent.Act(e); };
    window.afterFrame = [watch](Engine& e) {
        // Finished runs are taken first, then a level over its frame limit is added as one more.
        // Unlike the headless agent, this one goes on in the same game after giving up.
        std::vector<LevelRun> done = watch->agent.TakeFinished();
        if (watch->agent.framesInLevel() > watch->options.frameLimitPerLevel)
            if (auto r = watch->agent.Abandon(e))
                done.push_back(std::move(*r));
        for (const LevelRun& r : done)
            std::cout << FormatLevelRun(r) << std::endl;
        // With 3 levels the hook returns true after the first and second run and false after the
        // third, which ends the play. Two runs finished in one frame both count.
        watch->runs += static_cast<int>(done.size());
        return watch->runs < watch->options.levels;
    };
}
}  // namespace

int RunApp(int argc, char** argv) {
    CLI::App app{
        "crowdforge: run a crowd down the track, merge the survivors, build an idle park."};
    GameOptions options;
    bool headless = false;
    std::string script;
    std::uint32_t seed = 0;
    bool forceWindow = false;
    auto* headlessFlag =
        app.add_flag("--headless", headless, "Run without a window, with fixed frames of 1/60 s");
    auto* windowFlag = app.add_flag(
        "--window", forceWindow, "Open the window, or stop with status 2 when there is no display");
    windowFlag->excludes(headlessFlag);
    windowFlag->excludes(
        app.add_option("--script", script, "Headless script to run (see docs/headless-script.md)"));
    WindowOptions windowOptions;
    app.add_flag("--stats", windowOptions.stats,
                 "Show frames per second, frame time and draw calls in the window");
#ifndef NDEBUG
    windowOptions.debugPanel = true;  // debug builds always have it
#endif
    app.add_flag("--debug-panel", windowOptions.debugPanel,
                 "Show the debug panel (its text goes where the script's debug command sends it)");
    std::string windowSize;
    app.add_option("--window-size", windowSize, "The window's size in pixels, WIDTHxHEIGHT")
        ->check([](const std::string& v) {
            int w = 0, h = 0;
            char x = 0, extra = 0;
            return std::sscanf(v.c_str(), "%d%c%d%c", &w, &x, &h, &extra) == 3 && x == 'x' &&
                           w >= 64 && h >= 64 && HeadlessScript::ScreenSizeAllowed(w, h)
                       ? std::string()
                       : fmt::format("expected WIDTHxHEIGHT, each 64 to {}, {} pixels at most",
                                     HeadlessScript::kMaxScreenSide,
                                     HeadlessScript::kMaxScreenPixels);
        });
    std::string safeArea;
    app.add_option("--safe-area", safeArea,
                   "Pixels at each edge the HUD keeps clear, LEFT,TOP,RIGHT,BOTTOM (a notch)")
        ->check([](const std::string& v) {
            Screen::Insets insets;
            return Screen::ParseInsets(v, insets) ? std::string()
                                                  : std::string("expected L,T,R,B, each 0 to 4096");
        });
    app.add_option("--quit-after", windowOptions.quitAfterFrames,
                   "Close the window by itself after this many frames")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--window-shot", windowOptions.shotFile,
                   "With --quit-after: write the last frame's picture to this PNG file");
    app.add_option("--data-dir", options.dataDir, "Persistent data folder");
    app.add_option("--assets", options.assetsDir, "Assets folder");
    app.add_option("--trace", options.tracePath, "Write the trace (JSON lines) to this file");
    auto* seedOpt = app.add_option("--seed", seed, "Seed of the shared random source");
    std::string record, replay;
    app.add_option("--record", record,
                   "Write the session (its input, frame by frame) to this file as a recording");
    auto* replayOpt = app.add_option(
        "--replay", replay, "Replay a recording headless, failing at the first frame that differs");
    replayOpt->excludes("--script")->excludes(windowFlag);
    bool autoplay = false;
    AutoplayOptions autoplayOptions;
    auto* autoplayFlag = app.add_flag(
        "--autoplay", autoplay,
        "The autoplay agent plays, one line per level run (in the window unless --headless)");
    autoplayFlag->excludes("--script");
    autoplayFlag->excludes(replayOpt);
    app.add_option("--levels", autoplayOptions.levels, "With --autoplay: level runs to play")
        ->check(CLI::Range(1, 1000000))
        ->needs(autoplayFlag);
    app.add_flag("--memory", autoplayOptions.reportMemory,
                 "With --autoplay: add the resident memory to each level's line")
        ->needs(autoplayFlag);

    std::string validateDir;
    auto* validate = app.add_subcommand("validate", "Check a data folder and report every problem");
    validate->add_option("DIR", validateDir, "Assets folder (default: the game's own)");

    std::string scriptDocPath;
    auto* scriptDoc = app.add_subcommand(
        "script-doc", "Rewrite the command list of the headless-script document");
    scriptDoc->add_option("FILE", scriptDocPath, "The document")->required();

    std::string docPath;
    auto* doc = app.add_subcommand("data-format-doc",
                                   "Rewrite the generated part of the data-format document");
    doc->add_option("FILE", docPath, "The document")->required();

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : 2;
    }
    if (!windowSize.empty()) {
        std::sscanf(windowSize.c_str(), "%dx%d", &windowOptions.width, &windowOptions.height);
        // Without a window, the size of the screen the script's shots show.
        options.screen.width = windowOptions.width;
        options.screen.height = windowOptions.height;
    }
    Screen::ParseInsets(safeArea, options.screen.insets);
    // An empty folder name would fall back to the real profile without a word, and an empty
    // file name would be a run's output lost.
    for (const auto& [option, value, what] :
         {std::tuple{"--data-dir", &options.dataDir, "a folder"},
          std::tuple{"--assets", &options.assetsDir, "a folder"},
          std::tuple{"--trace", &options.tracePath, "a file"},
          std::tuple{"--record", &record, "a file"}})
        if (app.count(option) > 0 && value->empty()) {
            std::cerr << "crowdforge: " << option << " needs " << what << "\n";
            return 2;
        }
    if (std::string why; !record.empty() && !RecordPathAllowed(record, options.dataDir, why)) {
        std::cerr << "crowdforge: cannot record to " << record << ": " << why << "\n";
        return 2;
    }
    if (*seedOpt) {
        options.seed = seed;
        autoplayOptions.seed = seed;
    }

    if (*validate) {
        RegisterAllComponents();
        return ValidateFolder(
            validateDir.empty() ? std::string(CROWDFORGE_DEFAULT_ASSETS) : validateDir, std::cout);
    }
    if (*scriptDoc) {
        std::string error;
        if (!DocumentFile(scriptDocPath, error) ||
            !HeadlessScript::UpdateDoc(scriptDocPath, &error)) {
            std::cerr << "crowdforge: " << error << "\n";
            return 2;
        }
        return 0;
    }
    if (!replay.empty())
        return RunHeadless(std::move(options), replay, "", true, record);
    if (*doc) {
        std::string error;
        if (!DocumentFile(docPath, error) ||
            !UpdateDataFormatDoc(docPath, RegisterAllComponents(), &error)) {
            std::cerr << "crowdforge: " << error << "\n";
            return 2;
        }
        return 0;
    }
    // A script is a headless run; otherwise the window opens when there is a display.
    std::string noWindow;
    if (!headless && script.empty()) {
        windowOptions.assetsDir =
            options.assetsDir.empty() ? std::string(CROWDFORGE_DEFAULT_ASSETS) : options.assetsDir;
        if (autoplay)
            AutoplayInWindow(windowOptions, autoplayOptions);
        if (auto window = GameWindow::Open(windowOptions, noWindow))
            return RunWindowed(std::move(options), *window, record);
        if (forceWindow) {
            std::cerr << "crowdforge: cannot open the window: " << noWindow << "\n";
            return 2;
        }
    }
    if (autoplay)
        return RunAutoplayHeadless(std::move(options), autoplayOptions, false,
                                   headless ? "" : noWindow, record);
    // Without a display and without a script, the agent shows the game being played.
    if (script.empty() && !headless)
        return RunAutoplayHeadless(std::move(options), autoplayOptions, true, noWindow);
    return RunHeadless(std::move(options), script, noWindow, false, record);
}

}  // namespace cf
