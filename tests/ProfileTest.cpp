/*
 * Checks how a player profile is loaded, repaired and saved as JSON on disk, and how numbers
 * become padded names. The profile tests share a fixture that points an engine's storage at a
 * temporary folder. A test plants a file there if it needs one, then creates the GameData
 * component, and finally reads back the file, the component, the log or the trace. The order
 * matters: whatever start-up is meant to find must be on disk before StartGameData runs. The
 * parameterised suites hold one stored file per case.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "persistence/GameData.h"
#include "persistence/PimGen.h"
#include "platform/Engine.h"

namespace cf {
namespace {

// Compared byte for byte, so key order and the absence of spaces count as much as the values. A
// change to the record's fields or defaults has to be repeated here and in the expected strings of
// the stored cases.
const char* kNewProfile =
    R"({"dataVersion":0,"level":1,"questionIndex":0,"questionIndexObstacle":0,"zone":1,)"
    R"("bestScore":0,"attempt":1,"money":0,"sound":true,"vibration":true,"countShown":1,)"
    R"("levelNumPrefab":1,"countShowTutorRunner":0,"countShowTutorMerge":0})";

class ProfileTest : public ::testing::Test {
  protected:
    // Storage is redirected before a GameData exists, because creating one already reads and
    // writes the profile. Trace lines stay in memory so that FileWrites can count them.
    ProfileTest() {
        engine.log.SetEcho(false);
        engine.trace.KeepInMemory(true);
        engine.storage.SetDataFolder(dir.str());
    }
    std::string ProfilePath() const { return dir / "data/USER_DATA.json"; }
    // Runs no frame: callers look at the file straight afterwards, so loading and the first save
    // have to happen while the component is being added.
    GameData* StartGameData() {
        auto* o = engine.scene.CreateObject("GameData");
        return o->AddComponent<GameData>();
    }
    // Counts trace lines that name both the write event and the profile file. Start-up writes are
    // included, so a test takes the count first and compares the difference.
    int FileWrites() const {
        int n = 0;
        for (const auto& l : engine.trace.lines())
            if (l.find("\"file_write\"") != std::string::npos &&
                l.find("USER_DATA.json") != std::string::npos)
                ++n;
        return n;
    }
    // Declared before the engine, so it is destroyed after it and the folder outlives everything
    // the engine holds.
    test::TempDir dir;
    Engine engine;
};

TEST_F(ProfileTest, FirstStartWritesTheNewRecordExactly) {
    StartGameData();
    EXPECT_EQ(test::ReadFile(ProfilePath()), kNewProfile);
}

struct StoredCase {
    const char* name;
    const char* stored;
    const char* expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the
// struct's raw bytes.
void PrintTo(const StoredCase& c, std::ostream* os) {
    *os << c.name;
}

class StoredProfileTest : public ProfileTest, public ::testing::WithParamInterface<StoredCase> {};

// No property is set here, so start-up alone must produce the expected file. The second check
// separates this path from the corrupt one: odd but readable content is not moved aside.
TEST_P(StoredProfileTest, StartUpRewritesTheFile) {
    test::WriteFile(ProfilePath(), GetParam().stored);
    StartGameData();
    EXPECT_EQ(test::ReadFile(ProfilePath()), GetParam().expected);
    EXPECT_FALSE(test::Exists(ProfilePath() + ".corrupt"));
}

// In the first case dataVersion 3, questionIndex 5, questionIndexObstacle 4 and countShown 9 go
// back to 0, 0, 0 and 1, while level 7, money 55 and the rest survive. The second shows that a
// negative amount is kept as it is and that an unknown key is dropped on the rewrite.
INSTANTIATE_TEST_SUITE_P(
    Profiles, StoredProfileTest,
    ::testing::Values(
        StoredCase{
            "UncopiedFieldsReset",
            R"({"dataVersion":3,"level":7,"questionIndex":5,"questionIndexObstacle":4,"zone":2,"bestScore":9,)"
            R"("attempt":12,"money":55,"sound":false,"vibration":false,"countShown":9,"levelNumPrefab":2,)"
            R"("countShowTutorRunner":3,"countShowTutorMerge":4})",
            R"({"dataVersion":0,"level":7,"questionIndex":0,"questionIndexObstacle":0,"zone":2,"bestScore":9,)"
            R"("attempt":12,"money":55,"sound":false,"vibration":false,"countShown":1,"levelNumPrefab":2,)"
            R"("countShowTutorRunner":3,"countShowTutorMerge":4})"},
        StoredCase{
            "MissingKeysKeepNewRecordValues", R"({"money":-4,"level":3,"unknown":"x"})",
            R"({"dataVersion":0,"level":3,"questionIndex":0,"questionIndexObstacle":0,"zone":1,)"
            R"("bestScore":0,"attempt":1,"money":-4,"sound":true,"vibration":true,"countShown":1,)"
            R"("levelNumPrefab":1,"countShowTutorRunner":0,"countShowTutorMerge":0})"},
        StoredCase{
            "KeyOrderDoesNotMatter", R"({"vibration":false,"attempt":2,"sound":true})",
            R"({"dataVersion":0,"level":1,"questionIndex":0,"questionIndexObstacle":0,"zone":1,)"
            R"("bestScore":0,"attempt":2,"money":0,"sound":true,"vibration":false,"countShown":1,)"
            R"("levelNumPrefab":1,"countShowTutorRunner":0,"countShowTutorMerge":0})"}),
    [](const auto& info) { return std::string(info.param.name); });

class CorruptProfileTest : public ProfileTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(CorruptProfileTest, IsMovedAsideAndReplacedByANewRecord) {
    test::WriteFile(ProfilePath(), GetParam());
    GameData* data = StartGameData();
    // The old content must survive unchanged under the new name, so that nothing of the player's
    // file is lost by the replacement.
    EXPECT_EQ(test::ReadFile(ProfilePath() + ".corrupt"), GetParam());
    EXPECT_EQ(test::ReadFile(ProfilePath()), kNewProfile);
    EXPECT_EQ(data->userData.level, 1);
    bool logged = false;
    for (const auto& l : engine.log.history())
        logged |= l.find("USER_DATA.json.corrupt") != std::string::npos;
    EXPECT_TRUE(logged);
}

// A value of the wrong type, as in the "seven" case, condemns the whole file, whereas a missing
// key merely leaves its default.
INSTANTIATE_TEST_SUITE_P(Files, CorruptProfileTest,
                         ::testing::Values(R"({"level":)", "[1,2]", R"({"level":"seven"})", "",
                                           "\xff\xfe"));

TEST_F(ProfileTest, PropertiesSaveOnWriteButScoreDoesNot) {
    GameData* data = StartGameData();
    // Taken after start-up, whose own writes would otherwise be counted.
    const int before = FileWrites();
    data->Score(40);
    EXPECT_EQ(FileWrites(), before);
    // Exactly one more write is expected: a setter that saved twice would fail as surely as one
    // that did not save.
    data->Zone(3);
    EXPECT_EQ(FileWrites(), before + 1);
    EXPECT_NE(test::ReadFile(ProfilePath()).find(R"("zone":3)"), std::string::npos);
    EXPECT_EQ(data->Score(), 40);
}

TEST_F(ProfileTest, UnwritableFolderKeepsTheRecordInMemory) {
    // A plain file where the data folder should be: every save fails.
    test::WriteFile(dir / "data", "not a folder");
    GameData* data = StartGameData();
    // This setter tries to save and fails; the new value must stay in memory all the same.
    data->Level(5);
    EXPECT_EQ(data->userData.level, 5);
    EXPECT_EQ(test::ReadFile(dir / "data"), "not a folder");
    bool logged = false;
    for (const auto& l : engine.log.history())
        logged |= l.find("Could not save USER_DATA") != std::string::npos;
    EXPECT_TRUE(logged);
}

// Five is a minimum width: 7 gains four zeros, while 123456 already has six digits and is not cut.
TEST(PimGenTest, ProgressionNamesArePaddedToFiveDigits) {
    EXPECT_EQ(PimGen::ProgressionName(7), "00007");
    EXPECT_EQ(PimGen::ProgressionName(12), "00012");
    EXPECT_EQ(PimGen::ProgressionName(123456), "123456");
    // The sign stands before five digits; it is not one of them.
    EXPECT_EQ(PimGen::ProgressionName(-7), "-00007");
    EXPECT_EQ(PimGen::ProgressionName(-123456), "-123456");
    // The positive counterpart of INT_MIN does not fit in an int, so this value cannot be handled
    // by simply negating it.
    EXPECT_EQ(PimGen::ProgressionName(INT_MIN), "-2147483648");
}

// A key given twice is no reason to lose the profile: the last value counts, as a JSON reader
// takes it, the rest of the file loads, and the log says which key it was.
TEST_F(ProfileTest, AKeyGivenTwiceTakesItsLastValueAndIsLogged) {
    // Money is repeated with different values and zone with equal ones; both count as repeated.
    test::WriteFile(ProfilePath(), R"({"money":5,"level":3,"money":80,"zone":2,"zone":2})");
    GameData* data = StartGameData();
    EXPECT_EQ(data->Money(), 80);
    EXPECT_EQ(data->Level(), 3);
    EXPECT_EQ(data->Zone(), 2);
    EXPECT_FALSE(test::Exists(ProfilePath() + ".corrupt"));
    std::vector<std::string> said;
    for (const auto& l : engine.log.history())
        if (l.find("more than once") != std::string::npos)
            said.push_back(l);
    // An assertion that stops the test, since the next line indexes the first entry. Both keys
    // share one log line.
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find(R"("money", "zone")"), std::string::npos) << said[0];
    EXPECT_NE(test::ReadFile(ProfilePath()).find(R"("money":80)"), std::string::npos);
}

}  // namespace
}  // namespace cf
