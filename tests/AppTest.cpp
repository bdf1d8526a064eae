// The executable as a player or a CI job starts it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/FolderLock.h"

namespace cf {
namespace {

struct Result {
    // Stays -1 if the command could not be started. No test expects -1, so such a run always fails
    // its status check.
    int status = -1;
    // Standard output and standard error together, in the order they reached the pipe.
    std::string output;
};

// wrapper: a command the binary runs under (env with changes, say).
Result RunBinary(const std::string& args, const std::string& wrapper = "") {
    Result r;
    // The line is run by a shell, so arguments need shell quoting, and an empty one has to be
    // written as ''. The wrapper comes first and gets the binary and its arguments as its own
    // arguments.
    const std::string cmd =
        (wrapper.empty() ? "" : wrapper + " ") + CROWDFORGE_BINARY + " " + args + " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p)
        return r;
    std::array<char, 4096> buf{};
    size_t n = 0;
    // Reads until the program closes its end. Stopping earlier could leave it blocked on a full
    // pipe, or have it killed while writing.
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0)
        r.output.append(buf.data(), n);
    // pclose waits for the command and returns a wait status, not an exit code. An exit with 2 has
    // to be unpacked by WEXITSTATUS to compare equal to 2.
    const int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

class AppTest : public ::testing::Test {
  protected:
    // A copy of the game's assets with one planted fault.
    std::string PlantedAssets(const std::string& file, const std::string& from,
                              const std::string& to) {
        const std::string assets = dir / "assets";
        // The fault goes into a copy, so the assets the other tests share stay as they are.
        std::filesystem::copy(CROWDFORGE_TEST_ASSETS, assets,
                              std::filesystem::copy_options::recursive);
        std::string text = test::ReadFile(assets + "/" + file);
        const size_t at = text.find(from);
        // EXPECT and not ASSERT, which cannot be used in a function that returns a value. It fails
        // when the shipped file no longer holds the text to be replaced.
        EXPECT_NE(at, std::string::npos);
        // Replaces the first match only, so from must be specific enough to hit the intended
        // place.
        text.replace(at, from.size(), to);
        test::WriteFile(assets + "/" + file, text);
        return assets;
    }
    test::TempDir dir;
};

TEST_F(AppTest, WindowOptionsOutOfRangeAreRefused) {
    // Two well-formed sizes that are out of range, and four that are not a width and a height at
    // all.
    for (const char* size : {"10x10", "540", "540x960x2", "x960", "540x99999", "axb"}) {
        const Result r = RunBinary(std::string("--window-size ") + size + " --data-dir " +
                                   dir.str() + "/data --headless --autoplay --levels 1");
        EXPECT_EQ(r.status, 2) << size << ": " << r.output;
        EXPECT_NE(r.output.find("--window-size"), std::string::npos) << r.output;
        // The folder itself must be missing: the option is refused before the data folder is
        // created.
        EXPECT_FALSE(test::Exists(dir / "data")) << size;
    }
}

// Without a display the agent plays headless, and says why.
TEST_F(AppTest, AutoplayWithoutADisplayPlaysHeadless) {
    // env removes both display variables for the started game alone; the test's own environment is
    // untouched.
    const Result r = RunBinary("--autoplay --levels 1 --seed 7 --data-dir " + dir.str() +
                                   "/data --assets " + CROWDFORGE_TEST_ASSETS,
                               "env -u DISPLAY -u WAYLAND_DISPLAY");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("no window"), std::string::npos) << r.output;
    // The space after the number keeps "level 10" from matching.
    EXPECT_NE(r.output.find("level 1 "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("autoplay: 1 level runs"), std::string::npos) << r.output;
}

TEST_F(AppTest, ValidateAcceptsTheGamesOwnData) {
    const Result r = RunBinary(std::string("validate ") + CROWDFORGE_TEST_ASSETS);
    EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(AppTest, ValidateNamesFilePathAndFaultAndExitsTwo) {
    // The file stays valid JSON; just the value's type is wrong, so the check of the fields has to
    // find it and not the parser.
    const std::string assets = PlantedAssets("templates/bots/fighter_1.json", "\"mergeLevel\": 1",
                                             "\"mergeLevel\": \"one\"");
    const Result r = RunBinary("validate " + assets);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find(
                  "templates/bots/fighter_1.json: /components/0/mergeLevel: expected an integer"),
              std::string::npos)
        << r.output;
}

TEST_F(AppTest, BadDataStopsTheGameBeforeAnythingIsWritten) {
    // The closing quote is part of the search text, so a longer type name that starts with
    // GameCore is not hit.
    const std::string assets =
        PlantedAssets("scene.json", "\"type\": \"GameCore\"", "\"type\": \"GameCoreX\"");
    const Result r = RunBinary("--headless --assets " + assets + " --data-dir " + (dir / "data"));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("scene.json: "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("GameCoreX"), std::string::npos) << r.output;
    // The first "data" is the folder given by --data-dir, the second the one the game keeps its
    // profile in.
    EXPECT_FALSE(test::Exists(dir / "data/data/USER_DATA.json"));
}

TEST_F(AppTest, ScriptRunWritesTheTraceAndTheProfile) {
    // The button press starts the level, and the dump at the end prints the profile file to
    // standard output.
    test::WriteFile(dir / "run.txt",
                    "frames 2\nbutton 0\nframes 3\ndump file data/USER_DATA.json\n");
    const Result r = RunBinary("--headless --script " + (dir / "run.txt") + " --data-dir " +
                               (dir / "data") + " --seed 3 --trace " + (dir / "trace.jsonl"));
    EXPECT_EQ(r.status, 0) << r.output;
    // Standard output holds what the script dumps, the log lines are in the trace.
    EXPECT_EQ(r.output.find("pim_lvl_started"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(R"("exists":true)"), std::string::npos);
    const std::string trace = test::ReadFile(dir / "trace.jsonl");
    // The searches are for pieces of raw JSON text, so they depend on the order in which the trace
    // writes its keys.
    EXPECT_NE(trace.find(R"("type":"log","text":"pim_lvl_started (1, 1))"), std::string::npos);
    EXPECT_NE(trace.find(R"("type":"haptic","kind":"MediumImpact")"), std::string::npos);
    EXPECT_NE(trace.find(R"("type":"hud_visibility","object":"Start","active":false)"),
              std::string::npos);
    EXPECT_NE(trace.find(R"("type":"hud_label","object":"LvlNum","text":"Level 1")"),
              std::string::npos);
    EXPECT_NE(trace.find(R"("type":"file_write")"), std::string::npos);
}

TEST_F(AppTest, BadScriptLineStopsTheRunWithItsLineNumber) {
    test::WriteFile(dir / "bad.txt", "frames 2\njump 3\n");
    const Result r =
        RunBinary("--headless --script " + (dir / "bad.txt") + " --data-dir " + (dir / "data"));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("line 2: unknown command \"jump\""), std::string::npos) << r.output;
    EXPECT_FALSE(test::Exists(dir / "data/data/USER_DATA.json"));
}

// Every file under folder with its bytes: what "changes no file" compares.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
    // A map sorts by path, so two snapshots compare equal whatever order the folder is walked in.
    std::map<std::string, std::string> out;
    // Folders are entered too, with "/" in place of bytes, so an added or removed empty folder
    // also shows as a change.
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        out[e.path().string()] = e.is_regular_file() ? test::ReadFile(e.path().string()) : "/";
    return out;
}

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Two processes on one data folder: this test holds the folder as a running game does, and
// the game it starts must stop with the folder named, status 2 and nothing written.
TEST_F(AppTest, ASecondGameOnTheSameDataFolderStopsAndChangesNothing) {
    const std::string data = dir / "data";
    test::WriteFile(dir / "run.txt", "frames 2\nbutton 0\nframes 2\n");
    // A complete first run, so that the folder has files in it which the refused games could
    // change.
    ASSERT_EQ(RunBinary("--headless --script " + (dir / "run.txt") + " --data-dir " + data).status,
              0);
    // Taken before the lock, so holding the folder must not change a name or a byte either.
    const auto before = Snapshot(data);
    {
        // Held until the end of this block; the run after it relies on the lock being released
        // there.
        FolderLock held;
        std::string error;
        ASSERT_TRUE(held.Acquire(data, &error)) << error;
        for (const std::string& mode : {"--headless --script " + (dir / "run.txt"),
                                        std::string("--headless --autoplay --levels 1")}) {
            SCOPED_TRACE(mode);
            const Result r = RunBinary(mode + " --data-dir " + data);
            EXPECT_EQ(r.status, 2) << r.output;
            EXPECT_NE(
                r.output.find("crowdforge: the data folder " + data + " is in use by another game"),
                std::string::npos)
                << r.output;
            EXPECT_EQ(Snapshot(data), before);
        }
    }
    // Once the other game has gone, the folder is free again.
    EXPECT_EQ(RunBinary("--headless --script " + (dir / "run.txt") + " --data-dir " + data).status,
              0);
}

// Command lines and scripts a careless hand writes: refused before the game starts, with why.
TEST_F(AppTest, BadCommandLinesAndScriptsAreRefusedBeforeTheGameStarts) {
    test::WriteFile(dir / "run.txt", "frames 1\n");
    std::filesystem::create_directories(dir / "folder.txt");
    // 2 << 20 is 2097152 bytes, or 2048 KiB: twice the limit named in the expected message.
    test::WriteFile(dir / "huge.txt", std::string(2u << 20, '#'));
    // The two links point at each other, so a path through either never resolves. The first is
    // made while its target does not exist yet, which a symbolic link allows.
    std::filesystem::create_directory_symlink(dir / "loopB", dir / "loopA");
    std::filesystem::create_directory_symlink(dir / "loopA", dir / "loopB");
    const std::string run = "--headless --script " + (dir / "run.txt");
    struct Case {
        const char* name;
        std::string args;
        std::string says;
    };
    // Each case has one fault and is otherwise a usable command line. /dev/zero has no end, so the
    // size limit must stop the reading itself; a check after reading everything would never be
    // reached.
    const Case cases[] = {
        {"EmptyDataDir", run + " --data-dir ''", "--data-dir needs a folder"},
        {"NegativeQuitAfter", run + " --quit-after -5 --data-dir " + (dir / "d1"), "quit-after"},
        {"ScriptIsAFolder",
         "--headless --script " + (dir / "folder.txt") + " --data-dir " + (dir / "d2"),
         "cannot read the script " + (dir / "folder.txt") + ": it is a folder"},
        {"ScriptTooLarge",
         "--headless --script " + (dir / "huge.txt") + " --data-dir " + (dir / "d3"),
         "larger than 1024 KiB"},
        {"ScriptWithoutEnd", "--headless --script /dev/zero --data-dir " + (dir / "d4"),
         "larger than 1024 KiB"},
        {"DataDirInASymlinkLoop", run + " --data-dir " + (dir / "loopA/data"),
         "cannot open the data folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = RunBinary(c.args);
        EXPECT_EQ(r.status, 2) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }
    EXPECT_FALSE(test::Exists(dir / "d2/data/USER_DATA.json"));
}

// A run whose saves fail says so once on standard error, and autoplay, whose whole point is
// progress, does not end as a success.
TEST_F(AppTest, ProgressThatCannotBeSavedIsSaidOnceAndAutoplayFails) {
    test::WriteFile(dir / "run.txt", "frames 2\nbutton 0\nframes 2\ncall CheatPanel AddCoins\n");
    struct Case {
        const char* name;
        std::string args;
        int status;
    };
    // The same fault ends differently: a script run still exits with 0, autoplay with 1.
    const Case cases[] = {
        {"Script", "--headless --script " + (dir / "run.txt"), 0},
        {"Autoplay", "--headless --autoplay --levels 1", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each case, so neither meets what the other left behind.
        const std::string data = dir / (std::string("data-") + c.name);
        // A file where the profile's folder should be: no save can succeed.
        test::WriteFile(data + "/data", "in the way");
        const Result r = RunBinary(c.args + " --data-dir " + data);
        EXPECT_EQ(r.status, c.status) << r.output;
        // Exactly one notice, however many saves fail during the run.
        EXPECT_EQ(Count(r.output, "crowdforge: Progress is not being saved ("), 1) << r.output;
        // The file in the way must not be replaced or removed to make room for the profile.
        EXPECT_EQ(test::ReadFile(data + "/data"), "in the way");
    }
}

}  // namespace
}  // namespace cf

namespace cf {
namespace {

// A session played in the real window with real mouse events (a button, a drag, F9) replays
// headless with every state check the same: scripts/record-check, where it can run.
TEST(AppWindowTest, AWindowSessionReplaysHeadless) {
    // The shell's status is 0 only if both tools are found; otherwise the test is skipped, not
    // failed.
    if (std::system("command -v xvfb-run >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1") !=
        0)
        GTEST_SKIP() << "needs xvfb-run and xdotool";
    // Two steps up from this source file's path is the folder that holds scripts, so the test does
    // not depend on where it is started.
    const std::string check =
        (std::filesystem::path(__FILE__).parent_path().parent_path() / "scripts/record-check")
            .string();
    // The script takes the wrapper's place, so it is what runs, with the game's binary as its
    // first argument.
    const Result r = RunBinary("", check);
    EXPECT_EQ(r.status, 0) << r.output;
    size_t replayed = 0;
    for (size_t at = 0; (at = r.output.find("every check the same", at)) != std::string::npos; ++at)
        ++replayed;
    // The script has to report two matching replays; an exit status of 0 with fewer is not enough.
    EXPECT_EQ(replayed, 2u) << r.output;
}

}  // namespace
}  // namespace cf

namespace cf {
namespace {

// Every file under folder whose name ends so.
std::vector<std::string> Ending(const std::string& folder, const std::string& tail) {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().string();
        if (name.size() >= tail.size() &&
            name.compare(name.size() - tail.size(), tail.size(), tail) == 0)
            out.push_back(name);
    }
    return out;
}

class AppReplayTest : public ::testing::Test {
  protected:
    test::TempDir dir;
    const std::string golden =
        std::string(CROWDFORGE_TEST_ASSETS) + "/../tests/replays/lost-level.replay";
};

// The crafted replay of a bug report: a data file, then a raw dump of it over a file of the
// player's. Refused with its line, nothing written, in whichever way the file is run.
TEST_F(AppReplayTest, AReplayThatWouldWriteAFileIsRefusedWithItsLine) {
    const std::string victim = dir / "victim.txt";
    test::WriteFile(victim, "the player's own file");
    test::WriteFile(dir / "bug.replay",
                    "recording 2\nseed 1\ndatafile data/x cHduZWQ=\n"
                    "frames 2\ndump file data/x --raw " +
                        victim + "\n");
    for (const std::string& mode : {std::string("--replay"), std::string("--script")}) {
        SCOPED_TRACE(mode);
        const Result r = RunBinary("--headless " + mode + " " + (dir / "bug.replay") +
                                   " --data-dir " + (dir / ("data" + mode)));
        EXPECT_EQ(r.status, 2) << r.output;
        EXPECT_NE(r.output.find("line 5: \"dump\" has no place in a recording"), std::string::npos)
            << r.output;
        EXPECT_EQ(test::ReadFile(victim), "the player's own file");
        EXPECT_FALSE(test::Exists(dir / ("data" + mode + "/data/x")));
    }
}

// A recording is as long as the recorder lets it grow, not as long as a script.
TEST_F(AppReplayTest, RecordingsPastTheScriptLimitReplayAndTheRecordersLimitHolds) {
    const std::string text = test::ReadFile(golden);
    const std::string padding = "# " + std::string(1000, '.') + "\n";
    std::string big = text;
    while (big.size() < (3u << 20))
        big += padding;
    test::WriteFile(dir / "big.replay", big);
    for (const std::string& mode : {std::string("--replay"), std::string("--script")}) {
        SCOPED_TRACE(mode);
        const Result r = RunBinary("--headless " + mode + " " + (dir / "big.replay"));
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("every check the same"), std::string::npos) << r.output;
    }
    while (big.size() < (34u << 20))
        big += padding;
    test::WriteFile(dir / "huge.replay", big);
    const Result r = RunBinary("--headless --replay " + (dir / "huge.replay"));
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find("larger than 33 MiB"), std::string::npos) << r.output;
}

// Command lines that would lose a run's output or a player's data, or never end: refused
// before the game starts, with why, and nothing of the data folder touched.
TEST_F(AppReplayTest, OutputsThatCannotBeKeptAreRefusedUpFront) {
    const std::string data = dir / "data";
    const std::string profile = data + "/data/USER_DATA.json";
    test::WriteFile(profile, R"({"level":3,"money":92})");
    test::WriteFile(dir / "run.txt", "frames 2\n");
    test::WriteFile(dir / "shot.txt", "screen 16384 16384\nshot " + (dir / "a.png") + "\n");
    std::filesystem::create_directories(dir / "folder");
    const std::string run = "--headless --script " + (dir / "run.txt") + " --data-dir " + data;
    struct Case {
        const char* name;
        std::string args;
        int status;
        std::string says;
    };
    const Case cases[] = {
        {"EmptyTrace", run + " --trace ''", 2, "--trace needs a file"},
        {"EmptyRecord", run + " --record ''", 2, "--record needs a file"},
        {"EmptyAssets", run + " --assets ''", 2, "--assets needs a folder"},
        {"RecordOverTheProfile", run + " --record " + profile, 2,
         "cannot record to " + profile + ": it is inside the data folder"},
        {"RecordOverThePark", run + " --record " + data + "/idlePart/IDLE_COMPONENT.json", 2,
         "it is inside the data folder"},
        {"RecordIntoAFolder", run + " --record " + (dir / "folder"), 2, "it is a folder"},
        {"ScreenNoScreenHas", "--headless --script " + (dir / "shot.txt") + " --data-dir " + data,
         2, "line 1: expected: screen W H"},
        {"WindowNoScreenHas", run + " --window-size 8192x8192", 2, "--window-size"},
        {"DataFormatDocOfAFolder", "data-format-doc " + (dir / "folder"), 2, "not a regular file"},
        {"DataFormatDocOfADevice", "data-format-doc /dev/full", 2, "not a regular file"},
        {"ScriptDocOfADevice", "script-doc /dev/zero", 2, "not a regular file"},
        {"TraceOnAFullDisk", run + " --trace /dev/full", 1,
         "cannot write the trace to /dev/full (No space left on device)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = RunBinary(c.args);
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        if (c.status == 2) {
            EXPECT_EQ(test::ReadFile(profile), R"({"level":3,"money":92})");
        }
    }
    EXPECT_FALSE(test::Exists(dir / "a.png"));
    // Under the folder's recordings/ a recording is welcome.
    const Result r = RunBinary(run + " --record " + data + "/recordings/run.replay");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(test::Exists(data + "/recordings/run.replay"));
}

// A recording the disk cannot take is said to the player, and leaves no empty or cut file.
TEST_F(AppReplayTest, ARecordingThatDoesNotFitLeavesNothingAndIsSaid) {
    test::WriteFile(dir / "run.txt", "frames 2\nbutton 0\nframes 300\n");
    // Files may grow to 2 KiB here, less than the recording: as a full disk, without one.
    const Result r = RunBinary("--headless --script " + (dir / "run.txt") + " --data-dir " +
                                   (dir / "data") + " --record " + (dir / "run.replay"),
                               "bash -c 'trap \"\" XFSZ; ulimit -f 2; exec \"$0\" \"$@\"'");
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find("crowdforge: The recording could not be saved (cannot write " +
                            (dir / "run.replay") + ": File too large)"),
              std::string::npos)
        << r.output;
    EXPECT_FALSE(test::Exists(dir / "run.replay"));
    EXPECT_EQ(Ending(dir.str(), ".tmp"), std::vector<std::string>{});
}

}  // namespace
}  // namespace cf
