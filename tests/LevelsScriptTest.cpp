#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "TestSupport.h"

namespace cf::test {
namespace {

namespace fs = std::filesystem;

std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        out.insert(e.path().filename().string());
    return out;
}

// The committed levels are what scripts/make-levels writes from its tables: a level edited by
// hand, or tables changed without running the script, would be lost or kept apart silently.
TEST(LevelsScript, RemakesTheCommittedLevelsByteForByte) {
    const fs::path assets = CROWDFORGE_TEST_ASSETS;
    const fs::path script = assets.parent_path() / "scripts" / "make-levels";
    TempDir out;
    const std::string command = "python3 '" + script.string() + "' --assets '" + out.str() +
                                "' > '" + (out / "log.txt") + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(out / "log.txt");
    const fs::path made = out / "levels";
    const fs::path committed = assets / "levels";
    ASSERT_EQ(Names(made), Names(committed));
    for (const std::string& name : Names(committed)) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(ReadFile((made / name).string()) == ReadFile((committed / name).string()))
            << "assets/levels/" << name << " differs from what scripts/make-levels writes";
    }
}

struct EconomyCase {
    const char* name;
    std::string table;  // JSON; empty for the generator's own
    const char* error;  // the start of the line it must print; "" when the table is sound
};

void PrintTo(const EconomyCase& c, std::ostream* os) {
    *os << c.name;
}

class EconomyTest : public ::testing::TestWithParam<EconomyCase> {};

// Forty levels of 40 coins each, and the given stations.
std::string Table(const std::string& stations) {
    std::string coins;
    for (int i = 0; i < 40; ++i)
        coins += (i ? ", " : "") + std::to_string(40);
    return "{\"coins\": [" + coins + "], \"stations\": [" + stations + "]}";
}

// The generator's economy table keeps its own rules: the first station is paid for by the coins
// of the first two levels, every station costs more than the one before, a station is bought
// every two levels at most through the first fifteen, and the park is complete near the last.
TEST_P(EconomyTest, TheTableKeepsItsRules) {
    const EconomyCase& c = GetParam();
    const fs::path script =
        fs::path(CROWDFORGE_TEST_ASSETS).parent_path() / "scripts" / "make-levels";
    TempDir out;
    std::string command = "python3 '" + script.string() + "' --check-economy";
    if (!c.table.empty()) {
        WriteFile(out / "economy.json", c.table);
        command += " '" + (out / "economy.json") + "'";
    }
    command += " > '" + (out / "log.txt") + "' 2>&1";
    const int status = std::system(command.c_str());
    const std::string log = ReadFile(out / "log.txt");
    if (*c.error == 0) {
        EXPECT_EQ(status, 0) << log;
        EXPECT_EQ(log.find("economy: "), std::string::npos) << log;
    } else {
        EXPECT_NE(status, 0) << log;
        EXPECT_NE(log.find(std::string("economy: ") + c.error), std::string::npos) << log;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tables, EconomyTest,
    ::testing::Values(
        EconomyCase{"TheGenerators", "", ""},
        EconomyCase{"FirstStationBeyondTwoLevels",
                    Table("[\"A\", 90, 20, 10], [\"B\", 100, 25, 10]"),
                    "the first station costs 90, more than the 80 coins"},
        EconomyCase{"PriceFalling", Table("[\"A\", 30, 20, 5], [\"B\", 25, 25, 5]"),
                    "B costs 25, no more than A"},
        EconomyCase{"LongWaitEarly",
                    Table("[\"A\", 30, 10, 5], [\"B\", 60, 10, 5], [\"C\", 900, 10, 30], "
                          "[\"D\", 1000, 10, 30]"),
                    "no station bought between levels"},
        EconomyCase{"ParkCompleteTooSoon", Table("[\"A\", 30, 10, 5], [\"B\", 35, 10, 5]"),
                    "the park is complete at level"},
        EconomyCase{"CoinsForTooFewLevels",
                    "{\"coins\": [40, 40], \"stations\": [[\"A\", 30, 10, 5]]}",
                    "coins lists 2 levels"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cf::test
