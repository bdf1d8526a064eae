// A data file that is whole but cannot be read (no permission, an I/O error, a folder in its
// place) says nothing about the data in it: it stays where it is, nothing writes over it, the
// game plays on from memory, and the player is told. The next start with the fault gone finds
// the player's progress again.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>

#include "GameHarness.h"
#include "core/GameManager.h"
#include "persistence/GameData.h"
#include "platform/Engine.h"
#include "platform/Storage.h"

namespace cf::test {
namespace {

namespace fs = std::filesystem;

struct Unreadable {
    const char* name;
    const char* file;   // relative to the data folder
    const char* cause;  // "permission", "io", "folder"
};

void PrintTo(const Unreadable& u, std::ostream* os) {
    *os << u.name;
}

// Reads of path fail the way the cause makes them fail; everything else reads as usual.
Storage::FileCalls FailingReads(const std::string& path, const std::string& cause) {
    Storage::FileCalls c = Storage::SystemFileCalls();
    auto failingFd = std::make_shared<int>(-1);
    const auto open = c.openRead;
    c.openRead = [=](const char* p) {
        if (p == path && cause == "permission") {
            errno = EACCES;
            return -1;
        }
        const int fd = open(p);
        // The number is another file's once the failing one is closed.
        if (p == path || fd == *failingFd)
            *failingFd = p == path ? fd : -1;
        return fd;
    };
    const auto read = c.read;
    c.read = [=](int fd, void* data, size_t size) -> long {
        if (fd == *failingFd && cause == "io") {
            errno = EIO;
            return -1;
        }
        return read(fd, data, size);
    };
    return c;
}

std::vector<std::string> SetAside(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.path().string().find(".corrupt") != std::string::npos)
            out.push_back(e.path().string());
    return out;
}

class UnreadableFileTest : public GameHarness, public ::testing::WithParamInterface<Unreadable> {
  protected:
    std::unique_ptr<Game> BootWith(const Storage::FileCalls& calls) {
        GameOptions o;
        o.assetsDir = CROWDFORGE_TEST_ASSETS;
        o.dataDir = dir.str();
        o.echoLog = false;
        o.seed = 1;
        auto g = std::make_unique<Game>(o);
        g->engine().trace.KeepInMemory(true);
        g->engine().storage.SetFileCalls(calls);
        EXPECT_TRUE(g->Boot());
        return g;
    }
};

TEST_P(UnreadableFileTest, IsKeptNotWrittenOverAndThePlayerIsTold) {
    const Unreadable& u = GetParam();
    const std::string path = dir / u.file;
    // A player some way into the game: level 7, money, a park that has been saved.
    WriteFile(dir / "data/USER_DATA.json", R"({"level":7,"levelNumPrefab":6,"money":500})");
    {
        auto g = Boot();
        Run(*g, "frames 2");
    }
    std::string before;
    if (std::string(u.cause) == "folder") {
        fs::remove(path);
        WriteFile(path + "/inside", "someone's");
    } else {
        before = ReadFile(path);
        ASSERT_FALSE(before.empty());
    }
    auto kept = [&] {
        return std::string(u.cause) == "folder" ? ReadFile(path + "/inside") == "someone's"
                                                : ReadFile(path) == before;
    };

    {
        auto g = BootWith(FailingReads(path, u.cause));
        Engine& e = g->engine();
        Run(*g,
            "frames 2\nbutton 0\nframes 2\ncall GameCore GameOver false\nframes 2\nbutton "
            "0\nframes 2");
        EXPECT_TRUE(kept()) << "the file is where it was, as it was";
        EXPECT_EQ(SetAside(dir.str()), std::vector<std::string>{});
        EXPECT_TRUE(GameManager::Instance()->isRunnerPart) << "the game plays on";
        EXPECT_EQ(Logs(*g, "Could not read " + path).size(), 1u);
        EXPECT_TRUE(e.notices.saveFailed());
        const auto notices = Traced(*g, "notice");
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0]["detail"].get<std::string>().find(path), std::string::npos);
    }

    if (std::string(u.cause) == "folder")
        return;  // the player must move the folder; nothing the game does brings the file back
    // The fault gone, the next start finds the progress: nothing was lost.
    auto g = Boot();
    Run(*g, "frames 2");
    EXPECT_EQ(ReadFile(path), before);
    if (std::string(u.file) == "data/USER_DATA.json") {
        EXPECT_EQ(Profile()["level"], 7);
        EXPECT_EQ(Profile()["money"], 500);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Causes, UnreadableFileTest,
    ::testing::Values(Unreadable{"ProfileNotPermitted", "data/USER_DATA.json", "permission"},
                      Unreadable{"ProfileIoError", "data/USER_DATA.json", "io"},
                      Unreadable{"ProfileIsAFolder", "data/USER_DATA.json", "folder"},
                      Unreadable{"ParkNotPermitted", "idlePart/IDLE_COMPONENT.json", "permission"},
                      Unreadable{"ParkIoError", "idlePart/IDLE_COMPONENT.json", "io"},
                      Unreadable{"ParkIsAFolder", "idlePart/IDLE_COMPONENT.json", "folder"}),
    [](const auto& info) { return std::string(info.param.name); });

// The preferences are read on first use, not at start-up: the same holds there.
TEST(UnreadablePreferencesTest, AreKeptAndNotWrittenOver) {
    TempDir dir;
    WriteFile(dir / "prefs.json", R"({"runs":4})");
    Engine e;
    e.log.SetEcho(false);
    e.storage.SetDataFolder(dir.str());
    e.storage.SetFileCalls(FailingReads(dir / "prefs.json", "permission"));
    EXPECT_EQ(e.prefs.GetInt("runs"), 0);
    e.prefs.SetInt("runs", 5);
    EXPECT_FALSE(e.prefs.Save());
    EXPECT_EQ(ReadFile(dir / "prefs.json"), R"({"runs":4})");
    EXPECT_FALSE(Exists(dir / "prefs.json.corrupt"));
    EXPECT_TRUE(e.notices.saveFailed());
}

// Broken content is still set aside, and the player is told that too.
TEST(BrokenFileTest, IsSetAsideAndThePlayerIsTold) {
    TempDir dir;
    WriteFile(dir / "prefs.json", "{not json");
    Engine e;
    e.log.SetEcho(false);
    e.trace.KeepInMemory(true);
    e.storage.SetDataFolder(dir.str());
    EXPECT_EQ(e.prefs.GetInt("runs"), 0);
    EXPECT_TRUE(Exists(dir / "prefs.json.corrupt"));
    EXPECT_EQ(e.notices.Showing(0), "A damaged file was set aside");
    EXPECT_FALSE(e.notices.saveFailed());
    EXPECT_TRUE(e.prefs.Save()) << "the file was set aside: a new one may be written";
}

}  // namespace
}  // namespace cf::test
