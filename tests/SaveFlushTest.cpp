// Saves wait for the disk away from the main thread, in save order; a file a power cut left
// short falls back to the whole copy kept before it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "idle/JsonSave.h"
#include "persistence/GameData.h"
#include "persistence/SettingsUtils.h"
#include "platform/Engine.h"
#include "platform/JsonRecord.h"
#include "platform/SaveFlusher.h"
#include "platform/Storage.h"

namespace cf::test {
namespace {

namespace fs = std::filesystem;

class SaveFlushTest : public ::testing::Test {
  protected:
    SaveFlushTest() {
        engine.log.SetEcho(false);
        engine.storage.SetDataFolder(dir.str());
    }
    TempDir dir;
    Engine engine;
};

TEST_F(SaveFlushTest, TheFlushesRunOffTheMainThreadInSaveOrder) {
    if (CF_SAVE_FLUSH_INLINE)
        GTEST_SKIP() << "this build has no flushing thread and keeps no last good copy";
    std::mutex m;
    std::vector<std::string> synced;
    std::vector<std::thread::id> flushedOn;
    std::promise<void> release;
    std::shared_future<void> held = release.get_future().share();
    Storage::FileCalls c = Storage::SystemFileCalls();
    c.flush = [&, held](int fd) {
        // Held until the main thread has made every write: a write that waited would take
        // the whole hold.
        held.wait_for(std::chrono::seconds(5));
        std::lock_guard lock(m);
        flushedOn.push_back(std::this_thread::get_id());
        return ::fsync(fd);
    };
    c.syncFolder = [&](const char* folder) {
        std::lock_guard lock(m);
        synced.push_back(fs::path(folder).filename().string());
        return 0;
    };
    engine.storage.SetFileCalls(c);
    ASSERT_TRUE(engine.storage.CreateFolder(dir / "a") && engine.storage.CreateFolder(dir / "b"));
    const auto start = std::chrono::steady_clock::now();
    for (const char* folder : {"a", "b", "a", "b", "a"})
        ASSERT_TRUE(engine.storage.WriteText(
            dir / (std::string(folder) + "/f.json"),
            std::string("text ") + folder +
                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count())));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4))
        << "a write waited for its flush";
    // Every new text is in place before any flush is done.
    EXPECT_NE(ReadFile(dir / "a/f.json").find("text a"), std::string::npos);
    release.set_value();
    engine.storage.WaitForFlushes();
    EXPECT_EQ(synced, (std::vector<std::string>{"a", "b", "a", "b", "a"}));
    ASSERT_EQ(flushedOn.size(), 5u);
    for (const auto& id : flushedOn)
        EXPECT_NE(id, std::this_thread::get_id());
}

// A flush that fails leaves the new text in place, says so once in the log, and the copy kept
// for a power cut stays the last one known to be on the disk.
TEST_F(SaveFlushTest, AFailedFlushIsLoggedOnceAndTheLastGoodCopyStaysOnTheDisk) {
    if (CF_SAVE_FLUSH_INLINE)
        GTEST_SKIP() << "this build has no flushing thread and keeps no last good copy";
    const std::string path = dir / "save.json";
    const std::string good = Storage::LastGoodPath(path);
    ASSERT_TRUE(engine.storage.WriteText(path, "one"));
    engine.storage.WaitForFlushes();
    ASSERT_TRUE(engine.storage.WriteText(path, "two"));
    engine.storage.WaitForFlushes();
    EXPECT_EQ(ReadFile(good), "two") << "once on the disk, a file is its own last good copy";

    Storage::FileCalls c = Storage::SystemFileCalls();
    c.flush = [](int) {
        errno = ENOSPC;
        return -1;
    };
    engine.storage.SetFileCalls(c);
    ASSERT_TRUE(engine.storage.WriteText(path, "three"));
    engine.storage.WaitForFlushes();
    EXPECT_EQ(ReadFile(path), "three");
    EXPECT_EQ(ReadFile(good), "two") << "two was flushed before three replaced it";
    ASSERT_EQ(engine.log.history().size(), 1u);
    EXPECT_NE(engine.log.history()[0].find("Could not flush " + path), std::string::npos);
    EXPECT_NE(engine.log.history()[0].find(std::strerror(ENOSPC)), std::string::npos);

    // Three never reached the disk, so it is not what a power cut falls back to.
    ASSERT_TRUE(engine.storage.WriteText(path, "four"));
    engine.storage.WaitForFlushes();
    EXPECT_EQ(ReadFile(good), "two");
    EXPECT_EQ(engine.log.history().size(), 2u) << "each failed flush is one line";

    engine.storage.SetFileCalls(Storage::SystemFileCalls());
    ASSERT_TRUE(engine.storage.WriteText(path, "five"));
    engine.storage.WaitForFlushes();
    EXPECT_EQ(ReadFile(good), "five");
    EXPECT_EQ(engine.log.history().size(), 2u);
    // The names kept for the files whose flush failed are gone with them.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.str()), fs::directory_iterator()), 2);
}

// What a power cut between a save's rename and its flush can leave: the rename on the disk but
// not all of the text. The game comes back with the save before it, never as a new player.
TEST(PowerCutTest, AProfileLeftShortFallsBackToTheSaveBeforeIt) {
    if (CF_SAVE_FLUSH_INLINE)
        GTEST_SKIP() << "this build has no flushing thread and keeps no last good copy";
    struct Damage {
        const char* name;
        std::function<std::string(const std::string&)> left;  // what the file holds after
    };
    const Damage damages[] = {
        {"cut in the middle", [](const std::string& t) { return t.substr(0, t.size() / 2); }},
        {"empty", [](const std::string&) { return std::string(); }},
        {"zeros where the text was",
         [](const std::string& t) { return std::string(t.size(), '\0'); }},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        TempDir dir;
        const std::string profile = dir / "data/USER_DATA.json";
        {
            Engine engine;
            engine.log.SetEcho(false);
            engine.storage.SetDataFolder(dir.str());
            GameData* data = engine.scene.CreateObject("GameData")->AddComponent<GameData>();
            data->Money(50);
            engine.storage.WaitForFlushes();
            // The save the power cut catches: its flush never finishes.
            Storage::FileCalls c = Storage::SystemFileCalls();
            c.flush = [](int) {
                errno = EIO;
                return -1;
            };
            engine.storage.SetFileCalls(c);
            data->Money(70);
        }
        ASSERT_TRUE(Exists(Storage::LastGoodPath(profile)));
        WriteFile(profile, d.left(ReadFile(profile)));

        Engine engine;
        engine.log.SetEcho(false);
        engine.storage.SetDataFolder(dir.str());
        GameData* data = engine.scene.CreateObject("GameData")->AddComponent<GameData>();
        EXPECT_EQ(data->Money(), 50);
        EXPECT_TRUE(Exists(profile + ".corrupt")) << "the short file is kept for recovery";
        EXPECT_NE(ReadFile(profile).find(R"("money":50)"), std::string::npos)
            << "the restored state is saved back in place";
    }
}

}  // namespace
}  // namespace cf::test

namespace cf::test {
namespace {

// A save file gone (deleted by hand, or lost) with a whole last good copy beside it: the copy
// loads and the player is told, as for a file a power cut left short, and no save of that run
// puts a new player's state over the copy.
TEST(LastGoodCopyTest, AMissingSaveLoadsItsLastGoodCopy) {
    if (CF_SAVE_FLUSH_INLINE)
        GTEST_SKIP() << "this build has no flushing thread and keeps no last good copy";
    for (const char* gone : {"data/USER_DATA.json", "idlePart/IDLE_COMPONENT.json"}) {
        SCOPED_TRACE(gone);
        TempDir dir;
        const std::string park = dir / "idlePart/IDLE_COMPONENT.json";
        auto parkWith = [](int price) {
            JsonSave save;
            save._IdleComponents.resize(4);
            save._IdleComponents[3].currentPrice = price;
            return JsonRecord::ToJson(save, true);
        };
        {
            Engine engine;
            engine.log.SetEcho(false);
            engine.storage.SetDataFolder(dir.str());
            GameData* data = engine.scene.CreateObject("GameData")->AddComponent<GameData>();
            data->userData.level = 3;
            data->Money(92);
            ASSERT_TRUE(engine.storage.CreateFolder(dir / "idlePart"));
            ASSERT_TRUE(engine.storage.WriteText(park, parkWith(7)));
        }
        ASSERT_TRUE(fs::remove(dir / gone));
        ASSERT_TRUE(Exists(Storage::LastGoodPath(dir / gone)));

        Engine engine;
        engine.log.SetEcho(false);
        engine.trace.KeepInMemory(true);
        engine.storage.SetDataFolder(dir.str());
        GameData* data = engine.scene.CreateObject("GameData")->AddComponent<GameData>();
        const auto save = SettingsUtils::LoadFile<JsonSave>(park);
        EXPECT_EQ(data->Level(), 3);
        EXPECT_EQ(data->Money(), 92);
        ASSERT_TRUE(save && save->_IdleComponents.size() == 4u);
        EXPECT_EQ(save->_IdleComponents[3].currentPrice, 7);
        int told = 0;
        for (const auto& l : engine.trace.lines())
            told += l.find("\"notice\"") != l.npos && l.find(gone) != l.npos;
        EXPECT_EQ(told, 1) << "the player hears of it once";

        // The run saves what it restored; the copy is never the new player's.
        ASSERT_TRUE(engine.storage.WriteText(park, parkWith(7)));
        data->Zone(2);
        engine.storage.WaitForFlushes();
        for (const std::string& file : {dir / gone, Storage::LastGoodPath(dir / gone)}) {
            const std::string text = ReadFile(file);
            if (std::string(gone).find("USER_DATA") != std::string::npos) {
                EXPECT_NE(text.find(R"("level":3)"), std::string::npos) << file << ": " << text;
                EXPECT_NE(text.find(R"("money":92)"), std::string::npos) << file << ": " << text;
            } else {
                EXPECT_EQ(text, parkWith(7)) << file;
            }
        }
    }
}

// Dropping the last name of a file frees its blocks, and on a disk that discards them the call
// waits for the device: the main thread's renames always leave the file they replace another
// name, however far the flusher has fallen behind, for a file of an earlier run too.
TEST(SaveOrderTest, TheMainThreadNeverDropsTheLastNameOfAFile) {
    if (CF_SAVE_FLUSH_INLINE)
        GTEST_SKIP() << "this build has no flushing thread";
    TempDir dir;
    const std::string path = dir / "save.json";
    WriteFile(path, "of an earlier run");
    Engine engine;
    engine.log.SetEcho(false);
    engine.storage.SetDataFolder(dir.str());
    const auto main = std::this_thread::get_id();
    std::mutex m;
    std::vector<std::string> lastNames;  // what the main thread left without a name
    Storage::FileCalls c = Storage::SystemFileCalls();
    const auto rename = c.rename;
    c.rename = [&, rename](const char* from, const char* to) {
        struct stat st {};
        if (std::this_thread::get_id() == main && ::stat(to, &st) == 0 && st.st_nlink < 2) {
            std::lock_guard lock(m);
            lastNames.push_back(std::string("rename over ") + to);
        }
        return rename(from, to);
    };
    const auto unlink = c.unlink;
    c.unlink = [&, unlink](const char* p) {
        struct stat st {};
        if (std::this_thread::get_id() == main && ::stat(p, &st) == 0 && st.st_nlink < 2) {
            std::lock_guard lock(m);
            lastNames.push_back(std::string("unlink ") + p);
        }
        return unlink(p);
    };
    // A flusher that lags behind the saves.
    c.flush = [](int fd) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return ::fsync(fd);
    };
    engine.storage.SetFileCalls(c);
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(engine.storage.WriteText(path, "save " + std::to_string(i)));
        if (i == 3)
            engine.storage.WaitForFlushes();
    }
    engine.storage.WaitForFlushes();
    ASSERT_TRUE(engine.storage.WriteText(path, "the last"));
    engine.storage.WaitForFlushes();
    EXPECT_EQ(lastNames, std::vector<std::string>{});
    EXPECT_EQ(ReadFile(path), "the last");
    EXPECT_EQ(ReadFile(Storage::LastGoodPath(path)), "the last");
}

}  // namespace
}  // namespace cf::test
