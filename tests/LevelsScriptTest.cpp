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

}  // namespace
}  // namespace cf::test
