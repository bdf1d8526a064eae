#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameHarness.h"
#include "core/GameManager.h"
#include "core/GameUI.h"
#include "idle/ActionBot.h"
#include "idle/Caesar.h"
#include "idle/IdleSetting.h"
#include "idle/TypeAction.h"

namespace cf::test {
namespace {

// The first level's park and the idle park file in a fresh data folder.
class IdleFileTest : public GameHarness {
  protected:
    std::filesystem::path File() const { return dir / "idlePart/IDLE_COMPONENT.json"; }
    // Two frames are enough for the park to load its file and write it back, so callers may read
    // the file as soon as this returns.
    std::unique_ptr<Game> Start() {
        auto g = Boot();
        Run(*g, "frames 2");
        return g;
    }
    // Looked up on each call because a restart replaces the manager; a reference kept across
    // game.reset() would dangle.
    IdleSetting& Park() { return *GameManager::Instance()->IdleSetting; }
    Json FileJson() { return Json::parse(ReadFile(File())); }
    // A record as the file writes it.
    static Json Record(bool unlock, bool pay, int price, const std::string& bot) {
        // The keys stand in the order the first test demands of a saved record. Sleep, take count
        // and first-spawn flag are fixed, so tests vary just the four values that matter to them.
        return Json{{"unlockAction", unlock},    {"isPay", pay},   {"isSleep", false},
                    {"currentPrice", price},     {"nameBot", bot}, {"lastCountTake", 0},
                    {"isFirstSpawnCoins", false}};
    }
    // Whatever the file held, the start-up ends the same way.
    void ExpectStartedUp(Game& g) {
        // A failed ASSERT leaves only this helper; the calling test carries on after it.
        ASSERT_TRUE(GameManager::Instance()->IdleSetting);
        EXPECT_TRUE(Park().isLoadProgress);
        EXPECT_EQ(Park().joystick.get(), GameUI::Instance()->Joystick.get());
        EXPECT_FALSE(Park().gameObject().activeSelf()) << "the park hides itself";
        (void)g;
    }

    // Reset before each second boot. As a member of the derived fixture it is destroyed before the
    // harness parts, so the data folder outlives the game.
    std::unique_ptr<Game> game;
};

TEST_F(IdleFileTest, FirstRunWritesOneRecordPerStationInFileOrder) {
    game = Start();
    ExpectStartedUp(*game);
    ASSERT_TRUE(std::filesystem::exists(File()));
    const Json j = FileJson();
    ASSERT_EQ(j.size(), 2u);
    EXPECT_EQ(j.begin().key(), "_IdleComponents");
    EXPECT_EQ(j["_CaesarComponent"], Json::array());
    const auto& records = j["_IdleComponents"];
    ASSERT_EQ(records.size(), Park().countActions.size());
    ASSERT_GE(records.size(), 4u);
    const char* order[] = {"unlockAction", "isPay",         "isSleep",          "currentPrice",
                           "nameBot",      "lastCountTake", "isFirstSpawnCoins"};
    // Walking the keys in step with the array checks their order as well as their names, which
    // works only because Json keeps insertion order.
    for (const auto& r : records) {
        size_t i = 0;
        for (auto it = r.begin(); it != r.end(); ++it, ++i)
            EXPECT_EQ(it.key(), order[i]);
        // A station that is not unlocked has no bot, and the file writes that as the word "Empty",
        // not as an empty string.
        if (!r["unlockAction"].get<bool>()) {
            EXPECT_EQ(r["nameBot"], "Empty");
        }
    }
    // Two saves without a change in between write the same text.
    const std::string first = ReadFile(File());
    Park().SaveComponent();
    Park().SaveComponent();
    EXPECT_EQ(ReadFile(File()), first);
}

TEST_F(IdleFileTest, ExtraRecordsAreDroppedAndMissingOnesKeepTheTemplate) {
    game = Start();
    // Read while the game is alive; the number is needed after the reset to judge both altered
    // files.
    const size_t stations = Park().countActions.size();
    const Json templ = FileJson();
    game.reset();

    Json more = templ;
    // Record 0 is changed along with the surplus, to show that two records too many do not make
    // the start-up discard the whole file.
    more["_IdleComponents"][0] = Record(false, true, 0, "Empty");
    for (int i = 0; i < 2; ++i)
        more["_IdleComponents"].push_back(Record(false, true, 0, "Empty"));
    WriteFile(File(), more.dump(2));
    game = Start();
    ExpectStartedUp(*game);
    EXPECT_EQ(FileJson()["_IdleComponents"].size(), stations) << "extra records dropped";
    EXPECT_EQ(FileJson()["_IdleComponents"][0]["isPay"], true) << "record 0 applied";
    game.reset();

    Json fewer = templ;
    // One record for several stations: station 0 takes it, and stations 1 and up must equal what
    // the first run saved.
    fewer["_IdleComponents"] = Json::array({Record(false, true, 0, "Empty")});
    WriteFile(File(), fewer.dump(2));
    game = Start();
    ExpectStartedUp(*game);
    const Json after = FileJson();
    ASSERT_EQ(after["_IdleComponents"].size(), stations);
    EXPECT_EQ(after["_IdleComponents"][0]["isPay"], true);
    for (size_t i = 1; i < stations; ++i)
        EXPECT_EQ(after["_IdleComponents"][i], templ["_IdleComponents"][i])
            << "station " << i << " keeps its template state";
    EXPECT_FALSE(Logs(*game, "The idle park file holds 1 station records").empty());
}

TEST_F(IdleFileTest, AnUnknownBotLeavesTheStationPaidAndEmpty) {
    game = Start();
    Json j = FileJson();
    game.reset();
    // The record claims a working station, but no bot answers to the name. The payment must
    // survive while the unlock is taken back, since a player should not pay twice for a lost bot.
    j["_IdleComponents"][0] = Record(true, true, 0, "NoSuchBot");
    WriteFile(File(), j.dump(2));
    game = Start();
    ExpectStartedUp(*game);
    // Read after the restart, so this is the corrected record the start-up saved, not the one
    // written above.
    const Json r = FileJson()["_IdleComponents"][0];
    EXPECT_EQ(r["unlockAction"], false) << "never working without a bot";
    EXPECT_EQ(r["isPay"], true);
    EXPECT_EQ(r["nameBot"], "Empty");
}

TEST_F(IdleFileTest, AFileThatDoesNotParseIsMovedAsideAndTheTemplateStands) {
    game = Start();
    // Kept as text, because the file rebuilt after the failure is compared byte for byte.
    const std::string templ = ReadFile(File());
    game.reset();
    // The text breaks off inside "true" with the brackets still open, so it cannot be valid JSON.
    WriteFile(File(), "{\"_IdleComponents\": [ {\"isPay\": tru");
    game = Start();
    ExpectStartedUp(*game);
    EXPECT_TRUE(std::filesystem::exists(dir / "idlePart/IDLE_COMPONENT.json.corrupt"));
    EXPECT_EQ(ReadFile(File()), templ);
    EXPECT_FALSE(Logs(*game, "The idle park file could not be read").empty());
}

struct OldParkCase {
    const char* name;
    const char* fixture;  // under tests/fixtures
    struct Station {
        TypeAction type;
        bool unlock, pay, sleep;
        int price;        // what is left to pay; 0 once paid
        const char* bot;  // "" for none
    };
    std::vector<Station> want;
};

void PrintTo(const OldParkCase& c, std::ostream* os) {
    *os << c.name;
}

class OldParkFileTest : public IdleFileTest, public ::testing::WithParamInterface<OldParkCase> {};

// Park files that earlier builds wrote for their park of four stations, kept under
// tests/fixtures: each record lands on its own station, the stations the park has gained since
// are for sale at their own price, and the next save keeps the old records as they were and
// appends the new stations after them.
TEST_P(OldParkFileTest, LoadsOntoTheSameStationsAndTheNewOnesFollow) {
    const OldParkCase& c = GetParam();
    const std::string fixture =
        std::string(CROWDFORGE_TEST_ASSETS) + "/../tests/fixtures/" + c.fixture;
    const std::string old = ReadFile(fixture);
    ASSERT_FALSE(old.empty()) << fixture;
    const Json oldRecords = Json::parse(old)["_IdleComponents"];
    ASSERT_EQ(oldRecords.size(), c.want.size());
    WriteFile(File(), old);
    game = Start();
    ExpectStartedUp(*game);
    const auto& stations = Park().countActions;
    ASSERT_GT(stations.size(), c.want.size()) << "the park has grown since";
    for (size_t i = 0; i < c.want.size(); ++i) {
        SCOPED_TRACE("station " + std::to_string(i));
        const ActionBot* s = stations[i].get();
        ASSERT_TRUE(s);
        EXPECT_EQ(s->typeAction, c.want[i].type);
        EXPECT_EQ(s->unlockAction, c.want[i].unlock);
        EXPECT_EQ(s->isPay, c.want[i].pay);
        EXPECT_EQ(s->isSleepBot, c.want[i].sleep);
        EXPECT_EQ(s->placeBot ? s->placeBot->NameBot : "", c.want[i].bot);
        if (c.want[i].price == 0) {
            EXPECT_EQ(s->currentPrice, 0);
        } else {
            // Still for sale; what is left may be cut to the station's own price.
            EXPECT_GT(s->currentPrice, 0);
            EXPECT_LE(s->currentPrice, c.want[i].price);
        }
    }
    for (size_t i = c.want.size(); i < stations.size(); ++i) {
        SCOPED_TRACE("new station " + std::to_string(i));
        const ActionBot* s = stations[i].get();
        ASSERT_TRUE(s);
        EXPECT_FALSE(s->isPay);
        EXPECT_FALSE(s->unlockAction);
        EXPECT_EQ(s->currentPrice, s->priceActivePlace);
        EXPECT_GT(s->priceActivePlace, 0);
    }
    Park().SaveComponent();
    const Json records = FileJson()["_IdleComponents"];
    ASSERT_EQ(records.size(), stations.size());
    for (size_t i = 0; i < c.want.size(); ++i)
        if (c.want[i].price == 0) {
            EXPECT_EQ(records[i], oldRecords[i]) << "record " << i << " comes back as written";
        }
    for (size_t i = c.want.size(); i < stations.size(); ++i)
        EXPECT_EQ(records[i]["isPay"], false) << "record " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, OldParkFileTest,
    ::testing::Values(
        // As the first builds wrote it.
        OldParkCase{"FirstFormat",
                    "IDLE_COMPONENT_first_format.json",
                    {{TypeAction::Boxing, true, true, false, 0, "Fighter2"},
                     {TypeAction::GymPush, false, true, false, 0, ""},
                     {TypeAction::ArenaFight, false, false, false, 150, ""},
                     {TypeAction::Pedestal, true, true, true, 0, "Shooter1"}}},
        // As the build with the park of four stations left it after seven levels of play.
        OldParkCase{"FourStationPark",
                    "IDLE_COMPONENT_four_stations.json",
                    {{TypeAction::Boxing, true, true, false, 0, "Fighter4"},
                     {TypeAction::GymPush, true, true, false, 0, "Fighter3"},
                     {TypeAction::ArenaFight, false, false, false, 400, ""},
                     {TypeAction::Pedestal, false, false, false, 300, ""}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The app killed in the middle of a payment: whatever the disk holds at that moment, the next
// start finds the money gone exactly where the station shows it paid.
TEST_F(IdleFileTest, AKillDuringAPaymentLosesNoMoney) {
    game = Start();
    GameData& data = *GameData::Instance();
    data.userData.money = 35;
    // Saved at once, so that the profile on disk and the one in memory both start from 35.
    data.SaveUserData();
    ActionBot& station = *Park().countActions[0];
    const int price = station.priceActivePlace;
    ASSERT_EQ(station.currentPrice, price);
    // Shown as the victory shows it; the avatar stands still in the pay zone.
    Park().gameObject().SetActive(true);
    Park().CaeserBot->transform().SetPosition(station._triggersAction[0]->transform().position() +
                                              Vec3(0, 0.1f, 0));
    int frames = 0;
    // Single frames stop the wait right at the first payment step; the limit of 120 keeps a
    // station that takes nothing from hanging the test.
    while (station.currentPrice == price && frames++ < 120)
        Run(*game, "frames 1");
    // The delay in seconds becomes frames at 60 a second, plus one so that it has surely run out:
    // 0.25 s would give 15 + 1 = 16 frames.
    Run(*game, "frames " + std::to_string(static_cast<int>(station.delayTakeMoney * 60) + 1));
    // Less than one step below the full price means two steps or more. With a price of 100 and
    // steps of 10, 80 left means 20 paid and 15 of the 35 still in hand.
    ASSERT_LT(station.currentPrice, price - station.countTakeMoney) << "two steps at least";
    ASSERT_GT(data.userData.money, 0) << "still paying";
    const int paidLive = price - station.currentPrice;
    // Killed: what is on disk now is all the next start has.
    const std::string profile = ReadFile(dir / "data/USER_DATA.json");
    // Both files are read before the reset and put back after it, so whatever the shutdown writes
    // cannot stand in for the state at the kill.
    const std::string parkFile = ReadFile(File());
    game.reset();
    WriteFile(dir / "data/USER_DATA.json", profile);
    WriteFile(File(), parkFile);
    game = Start();
    const int paid = price - Park().countActions[0]->currentPrice;
    EXPECT_EQ(paid, paidLive);
    // What is left plus what the station shows as paid must make 35 again. A profile saved without
    // its park file, or the reverse, would break the sum.
    EXPECT_EQ(GameData::Instance()->userData.money + paid, 35);
}

}  // namespace
}  // namespace cf::test
