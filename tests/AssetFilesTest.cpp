// Every read of an asset goes through the asset file system: a folder on the desktop (and in the
// browser's packed data), memory in tests. What a folder holds that is not a plain file inside
// it is refused with the reason, never waited on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Game.h"
#include "TestSupport.h"
#include "content/ComponentCatalog.h"
#include "content/ContentLoader.h"
#include "platform/AssetFolder.h"
#include "platform/MemoryAssets.h"
#include "platform/SessionRecorder.h"
#include "platform/StateDigest.h"

namespace cf {
namespace {

namespace fs = std::filesystem;

// Every file of the shipped assets, copied into memory.
std::shared_ptr<MemoryAssets> ShippedInMemory() {
    const AssetFolder folder({CROWDFORGE_TEST_ASSETS});
    auto memory = std::make_shared<MemoryAssets>();
    std::vector<std::string> all;
    std::string error;
    EXPECT_TRUE(folder.List("", true, all, error)) << error;
    for (const std::string& path : all) {
        std::string bytes;
        EXPECT_TRUE(folder.Read(path, 64u << 20, bytes, error)) << path << ": " << error;
        memory->Put(path, std::move(bytes));
    }
    return memory;
}

class AssetFolderTest : public ::testing::Test {
  protected:
    AssetFolderTest() {
        test::WriteFile(root_ / "levels/level_1.json", "{}");
        test::WriteFile(root_ / "small.txt", "12345678");
        test::WriteFile(dir_ / "secret.txt", "outside");
        fs::create_directories(root_ / "empty");
    }
    test::TempDir dir_;
    const fs::path root_ = fs::path(dir_.str()) / "assets";
    const AssetFolder folder_{{root_.string()}};
};

TEST_F(AssetFolderTest, ReadsOnlyPlainFilesInsideTheFolderAndWithinTheSize) {
    const bool fifo =
        ::mkfifo((root_ / "pipe.json").c_str(), 0644) == 0 && fs::is_fifo(root_ / "pipe.json");
    const std::string absolute = (root_ / "small.txt").string();
    struct Case {
        const char* path;
        std::size_t maxBytes;
        const char* bytes;  // what is read; none: refused with the reason
        const char* reason;
    };
    const Case cases[] = {
        {"small.txt", 8, "12345678", nullptr},
        {"levels/level_1.json", 8, "{}", nullptr},
        {"missing.json", 8, nullptr, "No such file or directory"},
        {"small.txt", 7, nullptr, "larger than 7 bytes"},
        {"levels", 8, nullptr, "not a regular file: a folder"},
        {"pipe.json", 8, nullptr, "not a regular file: a FIFO"},  // at once: no writer comes
        {"../secret.txt", 64, nullptr, "outside the assets"},
        {"levels/../../secret.txt", 64, nullptr, "outside the assets"},
        {"./small.txt", 64, nullptr, "outside the assets"},
        {absolute.c_str(), 64, nullptr, "outside the assets"},
        {"", 64, nullptr, "outside the assets"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        if (std::string(c.path) == "pipe.json" && !fifo)
            continue;  // this file system makes no FIFOs (the WebAssembly build's under node)
        std::string out = "before", error;
        const bool read = folder_.Read(c.path, c.maxBytes, out, error);
        EXPECT_EQ(read, c.bytes != nullptr) << error;
        if (c.bytes) {
            EXPECT_EQ(out, c.bytes);
        } else {
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
            EXPECT_TRUE(out.empty());
        }
    }
}

TEST_F(AssetFolderTest, ListsFilesFromTheRootSortedAndALaterRootFillsIn) {
    test::WriteFile(root_ / "levels/b/deep.json", "{}");
    const fs::path more = fs::path(dir_.str()) / "more";
    test::WriteFile(more / "fonts/hud.ttf", "font");
    test::WriteFile(more / "small.txt", "shadowed");
    const AssetFolder both({root_.string(), more.string()});
    std::vector<std::string> out;
    std::string error;
    ASSERT_TRUE(both.List("levels", false, out, error)) << error;
    EXPECT_EQ(out, (std::vector<std::string>{"levels/level_1.json"}));
    ASSERT_TRUE(both.List("levels", true, out, error));
    EXPECT_EQ(out, (std::vector<std::string>{"levels/b/deep.json", "levels/level_1.json"}));
    ASSERT_TRUE(both.List("", false, out, error));
    EXPECT_EQ(out, (std::vector<std::string>{"small.txt"}));
    ASSERT_TRUE(both.List("", true, out, error));
    EXPECT_EQ(out, (std::vector<std::string>{"fonts/hud.ttf", "levels/b/deep.json",
                                             "levels/level_1.json", "small.txt"}));
    ASSERT_TRUE(both.List("nowhere", true, out, error));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(both.List("../assets", true, out, error));

    // The first root answers for what it holds; the next only for what it lacks.
    std::string bytes;
    ASSERT_TRUE(both.Read("small.txt", 64, bytes, error));
    EXPECT_EQ(bytes, "12345678");
    ASSERT_TRUE(both.Read("fonts/hud.ttf", 64, bytes, error));
    EXPECT_EQ(bytes, "font");
    EXPECT_TRUE(both.Exists("fonts/hud.ttf"));
    EXPECT_TRUE(both.Exists(""));
    // Whether the assets are there is the first root's to say.
    EXPECT_FALSE(AssetFolder({(fs::path(dir_.str()) / "none").string(), more.string()}).Exists(""));
}

TEST(MemoryAssetsTest, ReadsListsAndRefusesAsAFolderDoes) {
    const MemoryAssets m({{"a.json", "{}"}, {"levels/l1.json", "1"}, {"levels/x/l2.json", "22"}});
    std::string out, error;
    EXPECT_TRUE(m.Read("levels/l1.json", 1, out, error));
    EXPECT_EQ(out, "1");
    EXPECT_FALSE(m.Read("levels/x/l2.json", 1, out, error));
    EXPECT_NE(error.find("larger than 1 bytes"), std::string::npos) << error;
    EXPECT_FALSE(m.Read("b.json", 9, out, error));
    EXPECT_EQ(error, "No such file or directory");
    EXPECT_FALSE(m.Read("levels/../a.json", 9, out, error));
    EXPECT_EQ(error, "outside the assets");
    std::vector<std::string> list;
    ASSERT_TRUE(m.List("levels", false, list, error));
    EXPECT_EQ(list, (std::vector<std::string>{"levels/l1.json"}));
    ASSERT_TRUE(m.List("", true, list, error));
    EXPECT_EQ(list.size(), 3u);
    EXPECT_TRUE(m.Exists("levels/x"));
    EXPECT_FALSE(m.Exists("level"));
}

// The content loader and the game read memory as they read the folder: the same templates, the
// same digest of what play reads, the same game.
TEST(MemoryAssetsTest, TheGameBootsAndPlaysFromAssetsInMemory) {
    RegisterAllComponents();
    const auto memory = ShippedInMemory();
    TemplateLibrary fromFolder, fromMemory;
    std::vector<DataError> errors;
    ASSERT_TRUE(ContentLoader().LoadAll(CROWDFORGE_TEST_ASSETS, fromFolder, errors));
    ASSERT_TRUE(ContentLoader().LoadAll(*memory, fromMemory, errors));
    ASSERT_EQ(fromMemory.all().size(), fromFolder.all().size());
    for (const auto& [path, t] : fromFolder.all())
        EXPECT_NE(fromMemory.Find(path), nullptr) << path;
    EXPECT_EQ(fromMemory.art().models().size(), fromFolder.art().models().size());
    EXPECT_EQ(StateDigest::AssetsDigest(*memory),
              StateDigest::AssetsDigest(CROWDFORGE_TEST_ASSETS));

    test::TempDir data;
    GameOptions o;
    o.assetsDir = "/nowhere";  // never read: the assets in memory stand in for it
    o.assets = memory;
    o.dataDir = data.str();
    o.echoLog = false;
    o.seed = 3;
    Game game(o);
    // A recording names the assets the game played from, not the folder it was given.
    SessionRecorder recorder;
    recorder.Begin(game.engine(), 3);
    game.SetRecorder(&recorder);
    ASSERT_TRUE(game.Boot()) << (game.errors().empty() ? "" : game.errors().front());
    for (int i = 0; i < 30; ++i)
        game.Frame();
    EXPECT_NE(game.engine().scene.FindObject("Main Camera"), nullptr);
    recorder.End();
    ASSERT_NE(StateDigest::AssetsDigest(o.assetsDir), StateDigest::AssetsDigest(*memory));
    EXPECT_NE(recorder.Text().find("\nassets " + StateDigest::AssetsDigest(*memory) + "\n"),
              std::string::npos);
}

// A problem of a file in memory is told as one in a folder: the file and the reason.
TEST(MemoryAssetsTest, AFileTheLoaderCannotReadIsNamedWithItsReason) {
    RegisterAllComponents();
    MemoryAssets m({{"scene.json", "{\"objects\": []}"}, {"levels/l1.json", "{\"name\": "}});
    m.Put("templates/big.json", std::string(5u << 20, ' '));
    TemplateLibrary out;
    std::vector<DataError> errors;
    EXPECT_FALSE(ContentLoader().LoadAll(m, out, errors));
    std::string all;
    for (const auto& e : errors)
        all += e.ToString() + "\n";
    EXPECT_NE(all.find("levels/l1.json: invalid JSON at line 1"), std::string::npos) << all;
    EXPECT_NE(all.find("templates/big.json: cannot read file: larger than 4 MiB"),
              std::string::npos)
        << all;
}

}  // namespace
}  // namespace cf
