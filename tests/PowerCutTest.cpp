// A power cut keeps what was flushed and the names the folder had, and loses the rest of the
// text of every file written since. The profile and the park that load afterwards must be a
// pair the game really had at one moment, and the newest such pair left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/xattr.h>
#endif

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "idle/JsonSave.h"
#include "persistence/GameData.h"
#include "persistence/SettingsUtils.h"
#include "platform/Engine.h"
#include "platform/JsonRecord.h"
#include "platform/Storage.h"

namespace cf::test {
namespace {

namespace fs = std::filesystem;

constexpr int kPrice = 100;
constexpr int kStep = 10;

// The disk under a game: which files' text reached it, and the moment the power goes.
struct Disk {
    std::mutex m;
    std::condition_variable changed;
    std::set<ino_t> flushed;
    int allowed = 1 << 30;  // flushes let through so far
    int entered = 0;        // flushes begun
    bool cut = false;
    // Every file seen stays open, so no inode number is given to a later file. Under m.
    std::vector<int> open;

    ~Disk() {
        for (const int fd : open)
            ::close(fd);
    }
    ino_t Keep(int fd) {
        struct stat st {};
        ::fstat(fd, &st);
        open.push_back(fd);
        return st.st_ino;
    }

    Storage::FileCalls Calls() {
        Storage::FileCalls c = Storage::SystemFileCalls();
        c.flush = [this](int fd) {
            std::unique_lock lock(m);
            const int n = ++entered;
            changed.notify_all();
            changed.wait(lock, [&] { return cut || n <= allowed; });
            if (cut)
                return 0;  // the power is gone: nothing reaches the disk any more
            flushed.insert(Keep(::dup(fd)));
            return 0;
        };
        c.syncFolder = [](const char*) { return 0; };
        // After the cut nothing changes on the disk.
        auto still = [this] {
            std::lock_guard lock(m);
            return !cut;
        };
        const auto rename = c.rename;
        const auto link = c.link;
        const auto unlink = c.unlink;
        c.rename = [still, rename](const char* a, const char* b) {
            return still() ? rename(a, b) : 0;
        };
        c.link = [still, link](const char* a, const char* b) { return still() ? link(a, b) : 0; };
        c.unlink = [still, unlink](const char* p) { return still() ? unlink(p) : 0; };
        return c;
    }
};

// The profile's money and what was paid into the park's one station.
using Moment = std::pair<int, int>;

std::string ParkText(int paid) {
    JsonSave save;
    save._IdleComponents.emplace_back();
    save._IdleComponents[0].currentPrice = kPrice - paid;
    return JsonRecord::ToJson(save, true);
}

struct CutPoint {
    const char* name;
    // What happens before the power goes: K and P are the game's saves of the park and the
    // profile (each pay step writes the park, then the money), k and p the flushes, in order.
    const char* events;
    // Versions the disk happened to write whole although their flush had not run.
    std::set<std::string> wholeAnyway;
    Moment loads;
};

void PrintTo(const CutPoint& c, std::ostream* os) {
    *os << c.name;
}

class PowerCutPairTest : public ::testing::TestWithParam<CutPoint> {};

TEST_P(PowerCutPairTest, TheProfileAndTheParkLoadAsOfOneMoment) {
    if (CF_SAVE_FLUSH_INLINE)
        GTEST_SKIP() << "this build flushes every save before it is in place";
    const CutPoint& cut = GetParam();
    TempDir dir;
    const std::string profile = dir / "data/USER_DATA.json";
    const std::string park = dir / "idlePart/IDLE_COMPONENT.json";
    auto disk = std::make_shared<Disk>();
    std::set<Moment> had;
    std::map<ino_t, std::string> versions;  // file written -> K1, P2, ...
    {
        Engine engine;
        engine.log.SetEcho(false);
        engine.storage.SetDataFolder(dir.str());
        engine.storage.SetFileCalls(disk->Calls());
        GameData* data = engine.scene.CreateObject("GameData")->AddComponent<GameData>();
        data->Money(200);
        ASSERT_TRUE(engine.storage.CreateFolder(dir / "idlePart"));
        ASSERT_TRUE(engine.storage.WriteText(park, ParkText(0)));
        engine.storage.WaitForFlushes();
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
        if (::getxattr(profile.c_str(), "user.crowdforge.generation", nullptr, 0) <= 0)
            GTEST_SKIP() << "this file system keeps no extended attributes, so no generations";
#else
        GTEST_SKIP() << "this platform keeps no generations";
#endif
        // What the game started from is on the disk.
        for (const auto& f : fs::recursive_directory_iterator(dir.str())) {
            std::lock_guard lock(disk->m);
            if (f.is_regular_file())
                disk->flushed.insert(disk->Keep(::open(f.path().c_str(), O_RDONLY)));
        }
        Moment now{200, 0};
        had.insert(now);
        int writes = 0, flushes = 0, step = 0;
        {
            std::lock_guard lock(disk->m);
            disk->allowed = writes = flushes = disk->entered;
        }
        std::istringstream events(cut.events);
        for (std::string e; events >> e;) {
            if (e == "K" || e == "P") {
                if (e == "K") {
                    now.second = ++step * kStep;
                    ASSERT_TRUE(engine.storage.WriteText(park, ParkText(now.second)));
                } else {
                    now.first = 200 - step * kStep;
                    data->Money(now.first);
                }
                ++writes;
                had.insert(now);
                const int fd = ::open((e == "K" ? park : profile).c_str(), O_RDONLY);
                std::lock_guard lock(disk->m);
                versions[disk->Keep(fd)] = e + std::to_string(step);
                continue;
            }
            // One more flush, and the rest of its save's work; then the flusher waits.
            ++flushes;
            {
                std::unique_lock lock(disk->m);
                ++disk->allowed;
                disk->changed.notify_all();
                if (flushes < writes) {
                    ASSERT_TRUE(disk->changed.wait_for(lock, std::chrono::seconds(10),
                                                       [&] { return disk->entered > flushes; }));
                }
            }
            if (flushes == writes)
                engine.storage.WaitForFlushes();
        }
        {
            std::lock_guard lock(disk->m);
            disk->cut = true;
        }
        disk->changed.notify_all();
        // The text of every file whose flush never ran is lost, unless the disk wrote it anyway.
        for (const auto& f : fs::recursive_directory_iterator(dir.str())) {
            struct stat st {};
            if (!f.is_regular_file() || ::stat(f.path().c_str(), &st) != 0)
                continue;
            std::lock_guard lock(disk->m);
            if (disk->flushed.count(st.st_ino) ||
                (versions.count(st.st_ino) && cut.wholeAnyway.count(versions[st.st_ino])))
                continue;
            fs::resize_file(f.path(), 0);
        }
    }
    Engine engine;
    engine.log.SetEcho(false);
    engine.storage.SetDataFolder(dir.str());
    GameData* data = engine.scene.CreateObject("GameData")->AddComponent<GameData>();
    const auto save = SettingsUtils::LoadFile<JsonSave>(park);
    ASSERT_TRUE(save && save->_IdleComponents.size() == 1u) << "the park did not load";
    const Moment loaded{data->Money(), kPrice - save->_IdleComponents[0].currentPrice};
    EXPECT_TRUE(had.count(loaded)) << "money " << loaded.first << " with " << loaded.second
                                   << " paid: the game never had this pair";
    EXPECT_EQ(loaded, cut.loads) << "not the newest moment left whole";
}

INSTANTIATE_TEST_SUITE_P(
    CutPoints, PowerCutPairTest,
    ::testing::Values(CutPoint{"nothing flushed", "K P K P", {}, {200, 0}},
                      CutPoint{"everything flushed", "K P K P k p k p", {}, {180, 20}},
                      CutPoint{"the flusher caught up with all but the last profile save",
                               "K P K P k p k",
                               {},
                               {190, 20}},
                      CutPoint{
                          "the flusher kept up, then fell behind", "K k P K P p", {}, {190, 10}},
                      CutPoint{"flushes as the saves came, the last park save lost",
                               "K k P p K k P p K",
                               {},
                               {180, 20}},
                      CutPoint{"a profile written whole ahead of its flush, the park not",
                               "K P K P k",
                               {"P2"},
                               {200, 10}},
                      CutPoint{"the park written whole ahead of its flush, the profile not",
                               "K P K k P",
                               {"K2"},
                               {200, 10}}),
    [](const ::testing::TestParamInfo<CutPoint>& info) {
        std::string name;
        for (const char c : std::string(info.param.name))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

}  // namespace
}  // namespace cf::test
