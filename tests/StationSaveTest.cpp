#include <gtest/gtest.h>

#include "AssetFolders.h"

#include <functional>
#include <string>
#include <vector>

#include "core/GameManager.h"
#include "core/GameUI.h"
#include "idle/ActionBot.h"
#include "idle/Caesar.h"
#include "idle/IdleSetting.h"
#include "idle/JsonSave.h"
#include "idle/SpectatorSpawner.h"
#include "persistence/GameData.h"
#include "persistence/UserData.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/JsonRecord.h"
#include "platform/Math3D.h"
#include "platform/physics/SphereCollider.h"

namespace cf {
namespace {

// One hold step, and one pay step at this delay, per frame.
constexpr double kDt = 0.05;
const Vec3 kAway(60, 0, 60);

// The shipped boxing station as the only station of a park whose file is in a fresh data
// folder, loaded already, so every save the station asks for reaches the disk.
class StationSaveTest : public ::testing::Test {
  protected:
    StationSaveTest() {
        e.log.SetEcho(false);
        e.trace.KeepInMemory(true);
        e.storage.SetDataFolder(dir.str());
        test::LoadShippedAssets(e);
        test::AddMainCamera(e)->AddComponent<Camera>();
        data = e.scene.CreateObject("GameData")->AddComponent<GameData>();
        e.scene.CreateObject("Canvas")->AddComponent<GameUI>();
        manager = e.scene.CreateObject("GameManager")->AddComponent<GameManager>();
        for (int i = 0; i < 5; ++i) {
            const auto* t =
                e.templates.Find("templates/bots/fighter_" + std::to_string(i) + ".json");
            manager->AllBots.emplace_back(t);
            manager->charactersFighterLvlUp.emplace_back(t);
        }
        park = e.scene.CreateObject("Park");
        idle = park->AddComponent<IdleSetting>();
        // Its start-up is not under test: it stands as after a load.
        idle->SetEnabled(false);
        idle->isLoadProgress = true;
        manager->IdleSetting = idle;
        GameObject* gate = e.scene.CreateObject("Gate", &park->transform());
        gate->transform().SetPosition(Vec3(0, 0, -8));
        idle->SpectatorSpawner = gate->AddComponent<SpectatorSpawner>();
        idle->SpectatorSpawner->spectatorPrefab.emplace_back(
            e.templates.Find("templates/idle/spectator_0.json"));
        GameObject* avatar = e.scene.CreateObject("Avatar");
        avatar->transform().SetPosition(kAway);
        avatar->AddComponent<SphereCollider>()->isTrigger = true;
        caesar = avatar->AddComponent<Caesar>();
        Frames(1);
        data->userData.money = 1000;
        data->SaveUserData();
    }
    // The station restored from a record and the file written, as the park's start-up leaves
    // them.
    ActionBot* Restored(const IdleComponent& record) {
        const Template* t = e.templates.Find("templates/idle/station_boxing.json");
        GameObject* o = e.scene.Spawn(*t, Vec3(0), math::Identity(), &park->transform());
        station = o->GetComponent<ActionBot>();
        station->delayTakeMoney = static_cast<float>(kDt);
        station->SetActionComponents(record);
        idle->countActions = {station};
        idle->SaveComponent();
        return station;
    }
    static IdleComponent Record(bool unlock, bool pay, int price, const std::string& name,
                                int count, bool sleep = false) {
        IdleComponent r;
        r.unlockAction = unlock;
        r.isPay = pay;
        r.isSleep = sleep;
        r.currentPrice = price;
        r.nameBot = name;
        r.lastCountTake = count;
        r.isFirstSpawnCoins = unlock;
        return r;
    }
    void Stand(TypeTrigger t) {
        const auto& zone = *station->_triggersAction[static_cast<size_t>(t)];
        caesar->transform().SetPosition(zone.transform().position() + Vec3(0, 1, 0));
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            e.Frame(kDt);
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

    test::TempDir dir;
    Engine e;
    GameData* data = nullptr;
    GameManager* manager = nullptr;
    GameObject* park = nullptr;
    IdleSetting* idle = nullptr;
    Caesar* caesar = nullptr;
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
         Record(false, false, 100, "Empty", 0),
         {},
         [&] { Stand(TypeTrigger::PayZone); },
         12,
         [](const IdleComponent& r) { return r.isPay; }},
        {"a bot placed, with the first pile due",
         Record(false, true, 0, "Empty", 0),
         {{"Fighter0"}},
         [&] { Stand(TypeTrigger::StayNewBot); },
         22,
         [](const IdleComponent& r) { return r.unlockAction && r.isFirstSpawnCoins; }},
        {"a merge",
         Record(true, true, 0, "Fighter0", 2),
         {{"Fighter0"}},
         [&] { Stand(TypeTrigger::MergeBot); },
         22,
         [](const IdleComponent& r) { return r.nameBot == "Fighter1" && r.lastCountTake == 6; }},
        {"a pile collected",
         Record(true, true, 0, "Fighter0", 6),
         {},
         [&] {
             station->StartCheckCoint();
             Collect();
         },
         3,
         [](const IdleComponent& r) { return r.lastCountTake == 4 && !r.isSleep; }},
        {"the bot falling asleep",
         Record(true, true, 0, "Fighter0", 2),
         {},
         [&] {
             station->StartCheckCoint();
             Collect();
         },
         3,
         [](const IdleComponent& r) { return r.isSleep && r.lastCountTake == 0; }},
        {"a sleeping station woken by a new bot",
         Record(true, true, 0, "Fighter2", 0, true),
         {{"Fighter1"}},
         [&] { Stand(TypeTrigger::StayNewBot); },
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
        caesar->transform().SetPosition(kAway);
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
    Restored(Record(false, false, 100, "Empty", 0));
    data->userData.money = 35;  // three steps and a short one, which is taken in full
    data->SaveUserData();
    struct Disk {
        int money, price;
    };
    std::vector<Disk> afterWrite;
    Storage::FileCalls calls = Storage::SystemFileCalls();
    const auto rename = calls.rename;
    calls.rename = [&, rename](const char* from, const char* to) {
        const int r = rename(from, to);
        auto profile = JsonRecord::FromJson<UserData>(test::ReadFile(dir / "data/USER_DATA.json"));
        auto park = JsonRecord::FromJson<JsonSave>(test::ReadFile(File()));
        if (profile && park && park->_IdleComponents.size() == 1)
            afterWrite.push_back({profile->money, park->_IdleComponents[0].currentPrice});
        else
            afterWrite.push_back({-1000, -1000});
        return r;
    };
    e.storage.SetFileCalls(calls);
    Stand(TypeTrigger::PayZone);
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
    Restored(Record(false, false, 100, "Empty", 0));
    data->userData.money = 0;
    const int before = ParkWrites();
    Stand(TypeTrigger::PayZone);
    Frames(20);
    EXPECT_EQ(station->currentPrice, 100);
    EXPECT_EQ(ParkWrites(), before);
}

}  // namespace
}  // namespace cf
