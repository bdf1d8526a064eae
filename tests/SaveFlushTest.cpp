// Saves wait for the disk away from the main thread, in save order; a file a power cut left
// short falls back to the whole copy kept before it.
#include <gtest/gtest.h>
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
#include "persistence/GameData.h"
#include "platform/Engine.h"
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
