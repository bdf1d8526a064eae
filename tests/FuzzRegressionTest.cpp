// Inputs that once got the file readers wrong: each keeps its fix in place.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "TestSupport.h"
#include "persistence/GameData.h"
#include "platform/Engine.h"
#include "platform/JsonRecord.h"

namespace cf {
namespace {

struct FloatRecord {
    float speed = 1.5f;
    std::string name = "bot";
    template <class V>
    void Fields(V& v) {
        v("speed", speed);
        v("name", name);
    }
};

TEST(FuzzRegressionTest, ANumberBeyondAFloatFieldIsRejected) {
    // Converting 1e300 to float is undefined; the reader must refuse it, not convert it.
    for (const char* text : {R"({"speed":1e300})", R"({"speed":-3.5e38})"}) {
        SCOPED_TRACE(text);
        std::string error;
        EXPECT_FALSE(JsonRecord::FromJson<FloatRecord>(text, &error).has_value());
        EXPECT_NE(error.find("\"speed\" has the wrong type"), std::string::npos) << error;
    }
    const auto edge = JsonRecord::FromJson<FloatRecord>(R"({"speed":3.4e38})");
    ASSERT_TRUE(edge.has_value());
    EXPECT_FLOAT_EQ(edge->speed, 3.4e38f);
}

TEST(FuzzRegressionTest, TextThatIsNotUtf8IsWrittenNotThrown) {
    // A save in the middle of play must not throw; the bad bytes become U+FFFD.
    FloatRecord r;
    r.name = "bad \xff\xfe name";
    std::string text;
    ASSERT_NO_THROW(text = JsonRecord::ToJson(r));
    const auto back = JsonRecord::FromJson<FloatRecord>(text);
    ASSERT_TRUE(back.has_value()) << text;
    EXPECT_EQ(back->name, "bad \xef\xbf\xbd\xef\xbf\xbd name");

    test::TempDir dir;
    Engine e;
    e.log.SetEcho(false);
    e.storage.SetDataFolder(dir.str());
    e.prefs.SetString("name", "\xc3");
    EXPECT_TRUE(e.prefs.Save());
}

TEST(FuzzRegressionTest, AnIntegerPreferenceBeyondIntReadsAsMissing) {
    test::TempDir dir;
    test::WriteFile(dir / "prefs.json",
                    R"({"big":2147483648,"small":-2147483649,"huge":18446744073709551615,)"
                    R"("max":2147483647,"min":-2147483648})");
    Engine e;
    e.log.SetEcho(false);
    e.storage.SetDataFolder(dir.str());
    EXPECT_EQ(e.prefs.GetInt("big", 5), 5);
    EXPECT_EQ(e.prefs.GetInt("small", 5), 5);
    EXPECT_EQ(e.prefs.GetInt("huge", 5), 5);
    EXPECT_EQ(e.prefs.GetInt("max"), 2147483647);
    EXPECT_EQ(e.prefs.GetInt("min"), -2147483647 - 1);
    // Kept as they were: a save does not drop what it cannot read as an int.
    ASSERT_TRUE(e.prefs.Save());
    EXPECT_NE(test::ReadFile(dir / "prefs.json").find("18446744073709551615"), std::string::npos);
}

// A file too large to be ours is not read whole into memory, and, since it could not be read,
// it is kept aside instead of being replaced by the next save.
struct OversizeCase {
    const char* name;
    const char* file;  // in the data folder
    void (*open)(Engine&);
};

class OversizeFileTest : public ::testing::TestWithParam<OversizeCase> {};

TEST_P(OversizeFileTest, IsKeptAsideAndNotReplaced) {
    test::TempDir dir;
    const std::string path = dir / GetParam().file;
    const std::string big(Storage::kMaxReadBytes + 1, ' ');
    test::WriteFile(path, big);
    Engine e;
    e.log.SetEcho(false);
    e.storage.SetDataFolder(dir.str());
    GetParam().open(e);
    EXPECT_EQ(test::ReadFile(path + ".corrupt").size(), big.size());
    bool logged = false;
    for (const auto& l : e.log.history())
        logged |=
            l.find(".corrupt") != std::string::npos && l.find("larger than") != std::string::npos;
    EXPECT_TRUE(logged);
}

INSTANTIATE_TEST_SUITE_P(
    Files, OversizeFileTest,
    ::testing::Values(OversizeCase{"Profile", "data/USER_DATA.json",
                                   [](Engine& e) {
                                       e.scene.CreateObject("GameData")->AddComponent<GameData>();
                                   }},
                      OversizeCase{"Preferences", "prefs.json",
                                   [](Engine& e) {
                                       e.prefs.SetInt("level", 2);
                                       e.prefs.Save();
                                   }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cf
