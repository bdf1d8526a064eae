#include <gtest/gtest.h>

#include "StationPark.h"

#include <climits>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "idle/ActionBot.h"
#include "idle/Caesar.h"
#include "idle/IdleSetting.h"
#include "idle/JsonSave.h"
#include "persistence/GameData.h"
#include "persistence/UserData.h"
#include "platform/Engine.h"
#include "platform/JsonRecord.h"

namespace cf {
namespace {

// The shipped boxing station as the only station of a park whose file is in a fresh data
// folder, loaded already, so every save the station asks for reaches the disk.
class StationSaveTest : public test::StationPark {
  protected:
    StationSaveTest()
        : StationPark({.spectators = 1, .gateZ = -8, .traceInMemory = true, .loadProgress = true}) {
        data->SaveUserData();
    }
    // The station restored from a record and the file written, as the park's start-up leaves
    // them.
    ActionBot* Restored(const IdleComponent& record) {
        station = StationPark::Restored(record);
        idle->countActions = {station};
        idle->SaveComponent();
        return station;
    }
    static std::string Text(IdleComponent r) { return JsonRecord::ToJson(r); }
    // The station's record as the file on disk holds it now.
    std::string OnDisk() const {
        auto save = JsonRecord::FromJson<JsonSave>(test::ReadFile(File()));
        if (!save || save->_IdleComponents.size() != 1)
            return "no record";
        return Text(save->_IdleComponents[0]);
    }
    std::string Live() const { return Text(station->GetActionComponents()); }
    std::string File() const { return dir / "idlePart/IDLE_COMPONENT.json"; }
    int ParkWrites() const {
        int n = 0;
        for (const auto& l : e.trace.lines())
            n += l.find("\"file_write\"") != l.npos && l.find("IDLE_COMPONENT") != l.npos;
        return n;
    }
    void Collect() {
        for (const auto& coin : std::vector<Ref<Coin>>(station->countCoins))
            coin->TakeCoin(coin->priceCaesar);
    }

    ActionBot* station = nullptr;
};

// Whatever the station goes through, the file on disk holds its state at the end of every
// frame: an app killed at any moment comes back to the station as it was.
TEST_F(StationSaveTest, EveryChangeOfAStationIsOnDiskByTheEndOfItsFrame) {
    struct Case {
        const char* name;
        IdleComponent from;
        std::vector<CaesarComponent> carried;
        std::function<void()> act;
        int frames;
        std::function<bool(const IdleComponent&)> reached;
    };
    const std::vector<Case> cases = {
        {"pay steps and the completed payment",
         Record(false, false, false, 100, "Empty", 0),
         {},
         [&] { Stand(station, TypeTrigger::PayZone); },
         12,
         [](const IdleComponent& r) { return r.isPay; }},
        {"a bot placed, with the first pile due",
         Record(false, true, false, 0, "Empty", 0),
         {{"Fighter0"}},
         [&] { Stand(station, TypeTrigger::StayNewBot); },
         22,
         [](const IdleComponent& r) { return r.unlockAction && r.isFirstSpawnCoins; }},
        {"a merge",
         Record(true, true, false, 0, "Fighter0", 2),
         {{"Fighter0"}},
         [&] { Stand(station, TypeTrigger::MergeBot); },
         22,
         [](const IdleComponent& r) { return r.nameBot == "Fighter1" && r.lastCountTake == 6; }},
        {"a pile collected",
         Record(true, true, false, 0, "Fighter0", 6),
         {},
         [&] {
             station->StartCheckCoint();
             Collect();
         },
         3,
         [](const IdleComponent& r) { return r.lastCountTake == 4 && !r.isSleep; }},
        {"the bot falling asleep",
         Record(true, true, false, 0, "Fighter0", 2),
         {},
         [&] {
             station->StartCheckCoint();
             Collect();
         },
         3,
         [](const IdleComponent& r) { return r.isSleep && r.lastCountTake == 0; }},
        {"a sleeping station woken by a new bot",
         Record(true, true, true, 0, "Fighter2", 0),
         {{"Fighter1"}},
         [&] { Stand(station, TypeTrigger::StayNewBot); },
         22,
         [](const IdleComponent& r) { return !r.isSleep && r.nameBot == "Fighter1"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restored(c.from);
        caesar->SetPlayerBots(c.carried);
        c.act();
        std::string before = Live();
        for (int f = 0; f < c.frames; ++f) {
            SCOPED_TRACE(testing::Message() << "frame " << f + 1);
            const int writes = ParkWrites();
            Frames(1);
            ASSERT_EQ(OnDisk(), Live());
            // Cheap: one write for a frame that changed the station, none for one that did not.
            EXPECT_EQ(ParkWrites() - writes, Live() != before ? 1 : 0);
            before = Live();
        }
        auto last = JsonRecord::FromJson<IdleComponent>(Live());
        ASSERT_TRUE(last);
        EXPECT_TRUE(c.reached(*last)) << Live();
        Leave();
        for (const auto& b : caesar->botsResource)
            if (b)
                e.scene.Destroy(&b->gameObject());
        caesar->botsResource.clear();
        Frames(1);
        e.scene.Destroy(&station->gameObject());
        Frames(1);
    }
}

// A kill lands between two file writes at worst. After each write the two files on disk must
// agree: the money gone from the profile is in the station, never lost between them.
TEST_F(StationSaveTest, AKillBetweenAnyTwoWritesNeverLosesMoneyPaidIn) {
    Restored(Record(false, false, false, 100, "Empty", 0));
    data->userData.money = 35;  // three steps and a short one, which is taken in full
    data->SaveUserData();
    struct Disk {
        int money, price;
    };
    std::vector<Disk> afterWrite;
    Storage::FileCalls calls = Storage::SystemFileCalls();
    const auto rename = calls.rename;
    // A write lands with the main thread's rename; the flusher's renames only keep copies.
    calls.rename = [&, rename, main = std::this_thread::get_id()](const char* from,
                                                                  const char* to) {
        const int r = rename(from, to);
        if (std::this_thread::get_id() != main)
            return r;
        auto profile = JsonRecord::FromJson<UserData>(test::ReadFile(dir / "data/USER_DATA.json"));
        auto park = JsonRecord::FromJson<JsonSave>(test::ReadFile(File()));
        if (profile && park && park->_IdleComponents.size() == 1)
            afterWrite.push_back({profile->money, park->_IdleComponents[0].currentPrice});
        else
            afterWrite.push_back({-1000, -1000});
        return r;
    };
    e.storage.SetFileCalls(calls);
    Stand(station, TypeTrigger::PayZone);
    Frames(8);
    e.storage.SetFileCalls(Storage::SystemFileCalls());
    EXPECT_EQ(station->currentPrice, 60);
    ASSERT_FALSE(afterWrite.empty());
    const int total = 35;  // money plus paid in, before the first step
    for (size_t i = 0; i < afterWrite.size(); ++i) {
        const Disk& d = afterWrite[i];
        ASSERT_NE(d.money, -1000) << "a file did not parse after write " << i + 1;
        EXPECT_GE(d.money + (100 - d.price), total) << "after write " << i + 1;
        if (i > 0) {
            EXPECT_LE(d.price, afterWrite[i - 1].price) << "paid part fell after write " << i + 1;
        }
    }
    EXPECT_EQ(afterWrite.back().money + (100 - afterWrite.back().price), total + 5)
        << "the debt the short step left is forgiven, as the HUD does";
}

TEST_F(StationSaveTest, WaitingForMoneyWritesNoParkFile) {
    Restored(Record(false, false, false, 100, "Empty", 0));
    data->userData.money = 0;
    const int before = ParkWrites();
    Stand(station, TypeTrigger::PayZone);
    Frames(20);
    EXPECT_EQ(station->currentPrice, 100);
    EXPECT_EQ(ParkWrites(), before);
}

// A stored price outside what the station asks (a file edited by hand, or from a station whose
// price changed) is mended to the nearest the station can hold, and the log says so: a price
// below 0 on a station not paid would leave it unpayable for ever.
TEST_F(StationSaveTest, AStoredPriceOutsideTheStationsRangeIsMended) {
    struct Case {
        bool paid;
        int stored;
        int loads;
    };
    // Steps of 30 on a price of 100: the last step of a paid station leaves it at -20.
    const Case cases[] = {{false, -1, 0},        {false, INT_MIN, 0},  {false, 101, 100},
                          {false, INT_MAX, 100}, {false, 40, 40},      {true, -20, -20},
                          {true, -21, -20},      {true, INT_MIN, -20}, {true, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.paid ? "paid " : "for sale ") << c.stored);
        e.log.ClearHistory();
        ActionBot* s = StationPark::Station();
        s->countTakeMoney = 30;
        s->SetActionComponents(Record(c.paid, c.paid, false, c.stored, "Empty", 0));
        const int full = s->priceActivePlace;
        ASSERT_EQ(full, 100) << "the cases assume the shipped price";
        EXPECT_EQ(s->currentPrice, c.loads);
        int mended = 0;
        for (const auto& l : e.log.history())
            mended += l.find("mended") != l.npos;
        EXPECT_EQ(mended, c.stored == c.loads ? 0 : 1);
        e.scene.Destroy(&s->gameObject());
        Frames(1);
    }
    // Mended to 0, the station not paid takes one more step and is paid.
    station = StationPark::Restored(Record(false, false, false, -5, "Empty", 0));
    idle->countActions = {station};
    Stand(station, TypeTrigger::PayZone);
    Frames(4);
    EXPECT_TRUE(station->isPay);
}

}  // namespace
}  // namespace cf
