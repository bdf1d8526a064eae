// A save that fails (full disk, read-only folder) keeps the previous file whole, leaves no
// temporary behind, says so in one log line, and the game goes on.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "GameHarness.h"
#include "core/GameManager.h"
#include "idle/ActionBot.h"
#include "idle/IdleSetting.h"
#include "persistence/GameData.h"
#include "platform/Engine.h"
#include "platform/Storage.h"

namespace cf::test {
namespace {

namespace fs = std::filesystem;

// One system call of a write failing the way a full or read-only file system makes it fail.
struct Fault {
    const char* name;
    // create, write, partial-write, stalled-write, close, rename. A failed flush fails no write:
    // it comes after the rename, off the main thread (SaveFlushTest).
    const char* call;
    int err;
    const char* message;  // what the error names
};

void PrintTo(const Fault& f, std::ostream* os) {
    *os << f.name;
}

Storage::FileCalls Failing(const Fault& f) {
    Storage::FileCalls c = Storage::SystemFileCalls();
    const std::string call = f.call;
    const int err = f.err;
    auto failWith = [err] {
        errno = err;
        return -1;
    };
    if (call == "create") {
        c.create = [failWith](const char*) { return failWith(); };
    } else if (call == "write") {
        c.write = [failWith](int, const void*, size_t) -> long { return failWith(); };
    } else if (call == "partial-write") {
        // Part of the text reaches the temporary before the disk fills.
        auto calls = std::make_shared<int>(0);
        c.write = [calls, failWith](int fd, const void* data, size_t size) -> long {
            if ((*calls)++ == 0)
                return static_cast<long>(::write(fd, data, size < 4 ? size : 4));
            return failWith();
        };
    } else if (call == "stalled-write") {
        c.write = [](int, const void*, size_t) -> long { return 0; };
    } else if (call == "close") {
        // The descriptor is gone all the same.
        c.close = [failWith](int fd) {
            ::close(fd);
            return failWith();
        };
    } else if (call == "rename") {
        c.rename = [failWith](const char*, const char*) { return failWith(); };
    }
    return c;
}

// Files under dir whose name ends in .tmp.
std::vector<std::string> Temporaries(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.path().extension() == ".tmp")
            out.push_back(e.path().string());
    return out;
}

bool IsRoot() {
    return ::geteuid() == 0;
}

class StorageFaultTest : public ::testing::Test {
  protected:
    StorageFaultTest() {
        engine.log.SetEcho(false);
        engine.trace.KeepInMemory(true);
        engine.storage.SetDataFolder(dir.str());
    }
    // Writes over an existing file and expects the failure contract.
    void ExpectFailedWriteKeepsOld(const std::string& expectedMessage, int err) {
        const std::string path = dir / "save.json";
        WriteFile(path, "old and whole");
        engine.trace.ClearMemory();
        std::string error;
        EXPECT_FALSE(engine.storage.WriteText(path, "the new text, longer than the old", &error));
        EXPECT_EQ(ReadFile(path), "old and whole");
        EXPECT_EQ(Temporaries(dir.str()), std::vector<std::string>{});
        EXPECT_NE(error.find(expectedMessage), std::string::npos) << error;
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_NE(error.find(std::strerror(err)), std::string::npos) << error;
        EXPECT_TRUE(engine.trace.lines().empty()) << "a failed write is not a file_write";
        EXPECT_TRUE(engine.log.history().empty()) << "the caller says what was not saved";
    }

    TempDir dir;
    Engine engine;
};

const Fault kFaults[] = {
    {"ReadOnlyFolder", "create", EACCES, "cannot create"},
    {"ReadOnlyFileSystem", "create", EROFS, "cannot create"},
    {"DiskFullOnWrite", "write", ENOSPC, "cannot write"},
    {"DiskFullAfterPartOfTheText", "partial-write", ENOSPC, "cannot write"},
    {"WriteThatTakesNothing", "stalled-write", ENOSPC, "cannot write"},
    {"QuotaOnClose", "close", EDQUOT, "cannot close"},
    {"RenameRefused", "rename", EACCES, "cannot replace"},
};

TEST_F(StorageFaultTest, EveryFailingCallKeepsTheOldFileAndRemovesTheTemporary) {
    for (const Fault& f : kFaults) {
        SCOPED_TRACE(f.name);
        engine.storage.SetFileCalls(Failing(f));
        ExpectFailedWriteKeepsOld(f.message, f.err);
    }
    // Once the disk has room again, the same write goes through.
    engine.storage.SetFileCalls(Storage::SystemFileCalls());
    EXPECT_TRUE(engine.storage.WriteText(dir / "save.json", "new"));
    EXPECT_EQ(ReadFile(dir / "save.json"), "new");
}

// The rename only outlives a power cut once the folder holding it is flushed too.
TEST_F(StorageFaultTest, TheFolderIsFlushedAfterTheRename) {
    std::vector<std::string> calls;
    Storage::FileCalls c = Storage::SystemFileCalls();
    c.rename = [&calls](const char* from, const char* to) {
        calls.push_back("rename");
        return ::rename(from, to);
    };
    int folderResult = 0;
    c.syncFolder = [&](const char* folder) {
        calls.push_back(std::string("sync ") + folder);
        errno = EIO;
        return folderResult;
    };
    engine.storage.SetFileCalls(c);
    const std::string path = dir / "data/save.json";
    ASSERT_TRUE(engine.storage.CreateFolder(dir / "data"));
    EXPECT_TRUE(engine.storage.WriteText(path, "one"));
    engine.storage.WaitForFlushes();
    // Then, in threaded builds, the flushed file becomes the last good copy: one more rename.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 2),
              (std::vector<std::string>{"rename", "sync " + (dir / "data")}));

    // The new text stands in place already: a folder that cannot be flushed fails nothing.
    folderResult = -1;
    std::string error;
    EXPECT_TRUE(engine.storage.WriteText(path, "two", &error)) << error;
    engine.storage.WaitForFlushes();
    EXPECT_EQ(ReadFile(path), "two");
    EXPECT_EQ(Temporaries(dir.str()), std::vector<std::string>{});
}

// Once the disk has room again and every file that failed has been written whole since, the
// progress is saved: the run no longer ends as not saved. A file that failed and was not written
// again keeps it so.
TEST_F(StorageFaultTest, ProgressIsSavedAgainOnceEveryFailedFileIsWritten) {
    const std::string a = dir / "a.json", b = dir / "b.json";
    ASSERT_TRUE(engine.storage.WriteText(a, "a0") && engine.storage.WriteText(b, "b0"));
    engine.storage.SetFileCalls(Failing({"", "write", ENOSPC, ""}));
    // Each caller says what it could not save.
    for (const std::string& file : {a, b}) {
        EXPECT_FALSE(engine.storage.WriteText(file, "1"));
        engine.storage.ReportSaveFailure("Could not save " + file);
    }
    EXPECT_TRUE(engine.notices.saveFailed());
    engine.storage.SetFileCalls(Storage::SystemFileCalls());
    ASSERT_TRUE(engine.storage.WriteText(a, "a1"));
    engine.storage.WaitForFlushes();
    EXPECT_TRUE(engine.notices.saveFailed()) << "b's progress is still only in memory";
    ASSERT_TRUE(engine.storage.WriteText(b, "b1"));
    engine.storage.WaitForFlushes();
    EXPECT_FALSE(engine.notices.saveFailed());
    // A flush that fails counts the same, and so does its file written whole again.
    if (!CF_SAVE_FLUSH_INLINE) {
        Storage::FileCalls c = Storage::SystemFileCalls();
        c.flush = [](int) {
            errno = EIO;
            return -1;
        };
        engine.storage.SetFileCalls(c);
        ASSERT_TRUE(engine.storage.WriteText(a, "a2"));
        engine.storage.WaitForFlushes();
        EXPECT_TRUE(engine.notices.saveFailed());
        engine.storage.SetFileCalls(Storage::SystemFileCalls());
        ASSERT_TRUE(engine.storage.WriteText(a, "a3"));
        engine.storage.WaitForFlushes();
        EXPECT_FALSE(engine.notices.saveFailed());
    }
    int said = 0;
    for (const auto& l : engine.trace.lines())
        said += l.find("\"notice\"") != l.npos;
    EXPECT_EQ(said, 1) << "the failure is said once";
}

TEST_F(StorageFaultTest, AFullDeviceFailsTheWrite) {
    // /dev/full takes the place of the temporary: the kernel's own "No space left on device".
    if (::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no writable /dev/full on this machine";
    Storage::FileCalls calls = Storage::SystemFileCalls();
    calls.create = [](const char*) { return ::open("/dev/full", O_WRONLY | O_CLOEXEC); };
    engine.storage.SetFileCalls(calls);
    ExpectFailedWriteKeepsOld("cannot write", ENOSPC);
}

TEST_F(StorageFaultTest, AReadOnlyFolderFailsTheWrite) {
    if (IsRoot())
        GTEST_SKIP() << "root writes into read-only folders; a read-only mount covers this "
                        "(FullFileSystemTest.TheGameKeepsItsFilesOnAReadOnlyMount)";
    ASSERT_EQ(::chmod(dir.str().c_str(), 0555), 0);
    ExpectFailedWriteKeepsOld("cannot create", EACCES);
    ::chmod(dir.str().c_str(), 0755);
}

TEST_F(StorageFaultTest, AFolderThatIsAFileFailsTheWrite) {
    WriteFile(dir / "data", "a file, not a folder");
    std::string error;
    EXPECT_FALSE(engine.storage.WriteText(dir / "data/save.json", "new", &error));
    EXPECT_NE(error.find(std::strerror(ENOTDIR)), std::string::npos) << error;
    EXPECT_EQ(ReadFile(dir / "data"), "a file, not a folder");
}

TEST_F(StorageFaultTest, FailedPreferencesSaveSaysSoInOneLine) {
    engine.prefs.SetInt("level", 3);
    ASSERT_TRUE(engine.prefs.Save());
    const std::string before = ReadFile(dir / "prefs.json");
    engine.storage.SetFileCalls(Failing({"", "write", ENOSPC, ""}));
    engine.prefs.SetInt("level", 4);
    EXPECT_FALSE(engine.prefs.Save());
    EXPECT_EQ(ReadFile(dir / "prefs.json"), before);
    ASSERT_EQ(engine.log.history().size(), 1u);
    EXPECT_NE(engine.log.history()[0].find("Could not save the preferences"), std::string::npos);
    EXPECT_NE(engine.log.history()[0].find(std::strerror(ENOSPC)), std::string::npos);
    EXPECT_EQ(engine.prefs.GetInt("level"), 4) << "the value in memory is kept";
}

// ---- through the game -----------------------------------------------------------------------

std::vector<std::string> SaveFailures(Engine& e) {
    std::vector<std::string> out;
    for (const auto& l : e.log.history())
        if (l.rfind("Could not save", 0) == 0)
            out.push_back(l);
    return out;
}

// Both files the game keeps, saved while a fault stands: neither changes, each failed save logs
// one line, and play goes on; once the fault is gone, the next saves write what memory holds.
class GameSaveFailureTest : public GameHarness, public ::testing::WithParamInterface<Fault> {
  protected:
    static IdleSetting& Park() { return *GameManager::Instance()->IdleSetting; }
};

TEST_P(GameSaveFailureTest, KeepsBothFilesAndPlaysOn) {
    auto g = Boot();
    Run(*g, "frames 2");
    Engine& e = g->engine();
    const std::string profile = dir / "data/USER_DATA.json";
    const std::string park = dir / "idlePart/IDLE_COMPONENT.json";
    const std::string profileBefore = ReadFile(profile);
    const std::string parkBefore = ReadFile(park);
    ASSERT_FALSE(profileBefore.empty());
    ASSERT_FALSE(parkBefore.empty());

    e.log.ClearHistory();
    e.storage.SetFileCalls(Failing(GetParam()));
    GameData::Instance()->Zone(3);
    // A save of what the file holds already writes nothing, so the park changes first.
    ++Park().countActions[0]->currentPrice;
    Park().SaveComponent();
    EXPECT_EQ(ReadFile(profile), profileBefore);
    EXPECT_EQ(ReadFile(park), parkBefore);
    e.storage.WaitForFlushes();
    EXPECT_EQ(Temporaries(dir.str()), std::vector<std::string>{});
    const auto failures = SaveFailures(e);
    ASSERT_EQ(failures.size(), 2u) << "one line per failed save";
    EXPECT_EQ(failures[0].rfind("Could not save USER_DATA: ", 0), 0u) << failures[0];
    EXPECT_EQ(failures[1].rfind("Could not save the idle park: ", 0), 0u) << failures[1];
    EXPECT_EQ(GameData::Instance()->userData.zone, 3);

    // Winning the level saves both files again, and the next level starts all the same.
    const int level = GameData::Instance()->userData.level;
    Run(*g, "call GameCore GameOver false\nframes 2\nbutton 0\nframes 60");
    EXPECT_EQ(GameData::Instance()->userData.level, level + 1);
    EXPECT_TRUE(GameManager::Instance()->isRunnerPart);
    EXPECT_EQ(ReadFile(profile), profileBefore);
    EXPECT_EQ(ReadFile(park), parkBefore);
    e.storage.WaitForFlushes();
    EXPECT_EQ(Temporaries(dir.str()), std::vector<std::string>{});
    EXPECT_GT(SaveFailures(e).size(), failures.size());
    for (const auto& l : SaveFailures(e))
        EXPECT_NE(l.find(std::strerror(GetParam().err)), std::string::npos) << l;

    e.storage.SetFileCalls(Storage::SystemFileCalls());
    GameData::Instance()->Zone(4);
    Park().SaveComponent();
    EXPECT_NE(ReadFile(profile).find(R"("zone":4)"), std::string::npos);
    EXPECT_TRUE(Json::accept(ReadFile(park)));
    e.storage.WaitForFlushes();
    EXPECT_EQ(Temporaries(dir.str()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Faults, GameSaveFailureTest,
                         ::testing::Values(kFaults[0], kFaults[2], kFaults[5], kFaults[6]),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a real full file system ----------------------------------------------------------------

// Runs body in a child process that has a tmpfs of the given size mounted at dir, in a mount
// namespace of its own, so nothing outside the child ever sees it. The child's findings come
// back as lines; "SKIP: why" when the machine does not allow the mount.
std::vector<std::string> InTinyFileSystem(const std::string& dir, const char* size,
                                          const std::function<std::vector<std::string>()>& body) {
    int out[2];
    if (::pipe(out) != 0)
        return {std::string("pipe: ") + std::strerror(errno)};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(out[0]);
        auto say = [&](const std::string& text) {
            const std::string line = text + "\n";
            (void)!::write(out[1], line.data(), line.size());
        };
        const std::string options = std::string("size=") + size;
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            say(std::string("SKIP: cannot mount a private tmpfs: ") + std::strerror(errno));
            ::_exit(0);
        }
        for (const auto& line : body())
            say(line);
        ::_exit(0);
    }
    ::close(out[1]);
    std::string text;
    char buf[512];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::vector<std::string> lines;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        lines.push_back("the child process died (status " + std::to_string(status) + ")");
    for (size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
        lines.push_back(text.substr(at, nl - at));
    return lines;
}

// Boots the game in dir, breaks the file system under it, saves both files, plays on, mends it
// and saves again. Returns what went wrong; break and mend return "" or why they could not.
std::vector<std::string> SavesThroughABrokenFileSystem(const std::string& dirText, int err,
                                                       const std::function<std::string()>& breakIt,
                                                       const std::function<std::string()>& mendIt) {
    const fs::path dir{dirText};
    std::vector<std::string> failed;
    auto check = [&](bool ok, const std::string& what) {
        if (!ok)
            failed.push_back(what);
    };
    GameOptions o;
    o.assetsDir = CROWDFORGE_TEST_ASSETS;
    o.dataDir = dirText;
    o.echoLog = false;
    o.seed = 1;
    Game g(o);
    if (!g.Boot())
        return {"the game does not boot"};
    for (int i = 0; i < 2; ++i)
        g.Frame();
    Engine& e = g.engine();
    const std::string profile = (dir / "data/USER_DATA.json").string();
    const std::string park = (dir / "idlePart/IDLE_COMPONENT.json").string();
    const std::string profileBefore = ReadFile(profile);
    const std::string parkBefore = ReadFile(park);
    if (const std::string why = breakIt(); !why.empty())
        return {why};

    e.log.ClearHistory();
    GameData::Instance()->Zone(3);
    // A save of what the file holds already writes nothing, so the park changes first.
    ++GameManager::Instance()->IdleSetting->countActions[0]->currentPrice;
    GameManager::Instance()->IdleSetting->SaveComponent();
    check(ReadFile(profile) == profileBefore, "the profile changed");
    check(ReadFile(park) == parkBefore, "the park file changed");
    check(Temporaries(dirText).empty(), "a temporary was left");
    const auto failures = SaveFailures(e);
    check(failures.size() == 2, std::to_string(failures.size()) + " save failures logged");
    for (const auto& l : failures)
        check(l.find(std::strerror(err)) != std::string::npos, "another reason: " + l);
    for (int i = 0; i < 30; ++i)
        g.Frame();
    check(GameData::Instance()->userData.zone == 3, "the profile in memory was lost");

    if (const std::string why = mendIt(); !why.empty())
        return {why};
    GameData::Instance()->Zone(4);
    GameManager::Instance()->IdleSetting->SaveComponent();
    check(ReadFile(profile).find(R"("zone":4)") != std::string::npos,
          "the profile was not saved once the file system was mended");
    check(Json::accept(ReadFile(park)), "the park file does not parse once mended");
    check(SaveFailures(e).size() == 2, "a save failed on the mended file system");
    return failed;
}

void Report(const std::vector<std::string>& findings) {
    if (!findings.empty() && findings[0].rfind("SKIP: ", 0) == 0)
        GTEST_SKIP() << findings[0].substr(6);
    for (const auto& f : findings)
        ADD_FAILURE() << f;
}

TEST(FullFileSystemTest, TheGameKeepsItsFilesWhenTheDiskFills) {
    TempDir dir;
    const std::string filler = dir / "filler";
    Report(InTinyFileSystem(dir.str(), "256k", [&] {
        return SavesThroughABrokenFileSystem(
            dir.str(), ENOSPC,
            [&] {
                // Every page the file system has left goes to one file.
                const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                const std::string page(4096, 'x');
                while (::write(fd, page.data(), page.size()) > 0) {
                }
                ::close(fd);
                return std::string();
            },
            [&] {
                fs::remove(filler);
                return std::string();
            });
    }));
}

// Root ignores a folder's permission bits, but not a file system mounted read-only: the data
// folder turns read-only under a running game.
TEST(FullFileSystemTest, TheGameKeepsItsFilesOnAReadOnlyMount) {
    TempDir dir;
    auto remount = [&](unsigned long flags) {
        if (::mount(nullptr, dir.str().c_str(), nullptr, MS_REMOUNT | flags, nullptr) == 0)
            return std::string();
        return std::string("SKIP: cannot remount: ") + std::strerror(errno);
    };
    Report(InTinyFileSystem(dir.str(), "1m", [&] {
        return SavesThroughABrokenFileSystem(
            dir.str(), EROFS, [&] { return remount(MS_RDONLY); }, [&] { return remount(0); });
    }));
}

}  // namespace
}  // namespace cf::test
