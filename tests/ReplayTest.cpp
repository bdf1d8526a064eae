// Recorded sessions played again: the golden replays of tests/replays, and what a replay says
// when the game no longer follows its recording.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "Replay.h"
#include "TestSupport.h"
#include "platform/SessionRecorder.h"

namespace cf {
namespace {

namespace fs = std::filesystem;

const std::string kReplays = std::string(CROWDFORGE_TEST_ASSETS) + "/../tests/replays";

std::vector<std::string> Goldens() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& f : fs::directory_iterator(kReplays, ec))
        if (f.path().extension() == ".replay")
            names.push_back(f.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

class GoldenReplayTest : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenReplayTest, ReplaysToItsEndWithEveryCheckTheSame) {
    test::TempDir dir;
    const std::string text = test::ReadFile(kReplays + "/" + GetParam() + ".replay");
    ASSERT_NE(text.find("\ncheck "), std::string::npos) << "a golden replay checks the game";
    std::ostringstream out;
    const Replay::Result r = Replay::Run(text, CROWDFORGE_TEST_ASSETS, dir / "data", out);
    EXPECT_TRUE(r.sameAssets) << "the assets changed since " << GetParam()
                              << " was recorded: see docs/headless-script.md";
    EXPECT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors.front());
}

INSTANTIATE_TEST_SUITE_P(Recorded, GoldenReplayTest, ::testing::ValuesIn(Goldens()),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// A short session recorded through the driver, as a test makes one.
std::string Record(const std::string& script, const std::string& dataDir,
                   const std::string& assets = CROWDFORGE_TEST_ASSETS) {
    GameOptions o;
    o.assetsDir = assets;
    o.dataDir = dataDir;
    o.seed = 5;
    o.echoLog = false;
    Game game(o);
    SessionRecorder recorder;
    recorder.Begin(game.engine(), 5, game.options().assetsDir);
    game.SetRecorder(&recorder);
    EXPECT_TRUE(game.Boot());
    HeadlessScript s;
    std::vector<std::string> errors;
    EXPECT_TRUE(s.Parse(script, errors));
    std::ostringstream out;
    EXPECT_TRUE(s.Run(game, out, errors));
    recorder.End();
    return recorder.Text();
}

// Start, steer with a drag, and more frames than one check's worth.
const char* kSession =
    "frames 2\nbutton 0\nframes 20\npress 540 500\nmove 300 500\n"
    "frames 25 0.02\nrelease 300 500\nframes 40\n";

class RecordingTest : public ::testing::Test {
  protected:
    test::TempDir dir;
};

TEST_F(RecordingTest, ASessionReplaysFrameForFrameFromItsOwnDataFiles) {
    // Data of an earlier session in the folder: the replay starts from these bytes, not from
    // a fresh profile.
    test::WriteFile(dir / "data/data/USER_DATA.json", R"({"level":3,"money":250})");
    const std::string text = Record(kSession, dir / "data");
    EXPECT_NE(text.find("datafile data/USER_DATA.json "), std::string::npos);
    EXPECT_NE(text.find("click Canvas/Buttons/Start\n"), std::string::npos);
    // Frame 30 is checked within the 25 longer frames.
    EXPECT_NE(text.find("pointer move 300 500\nframes 8 0.02\ncheck 30 "), std::string::npos);
    std::ostringstream out;
    const Replay::Result r = Replay::Run(text, CROWDFORGE_TEST_ASSETS, dir / "again", out);
    EXPECT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors.front());
    EXPECT_EQ(r.frames, 2u + 20 + 25 + 40);
}

TEST_F(RecordingTest, TheFirstCheckThatDiffersStopsTheReplayAndSaysWhat) {
    std::string text = Record(kSession, dir / "data");
    // The second check, with the profile's digest spoiled.
    const size_t second = text.find("check 60 ");
    ASSERT_NE(second, std::string::npos);
    const size_t at = text.find("\"file:data/USER_DATA.json\":\"", second);
    ASSERT_NE(at, std::string::npos);
    text[at + 28] = text[at + 28] == '0' ? '1' : '0';
    std::ostringstream out;
    const Replay::Result r = Replay::Run(text, CROWDFORGE_TEST_ASSETS, dir / "again", out);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.frames, 60u);
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_NE(r.errors[0].find("frame 60: the game differs from the recording: "
                               "file:data/USER_DATA.json"),
              std::string::npos)
        << r.errors[0];
}

TEST_F(RecordingTest, AReplayNeedsARecordingAndAnEmptyFolder) {
    std::ostringstream out;
    EXPECT_EQ(Replay::Run("frames 2\n", CROWDFORGE_TEST_ASSETS, dir / "a", out).errors,
              std::vector<std::string>{"not a recording (no recording line)"});
    test::WriteFile(dir / "b/left.txt", "x");
    const auto r =
        Replay::Run("recording 2\nseed 1\nframes 2\n", CROWDFORGE_TEST_ASSETS, dir / "b", out);
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_NE(r.errors[0].find("needs an empty data folder"), std::string::npos);
    std::vector<std::string> errors;
    HeadlessScript s;
    EXPECT_FALSE(s.Parse("recording 2\nframes 1\nseed 2\n", errors));
    EXPECT_FALSE(s.Parse("recording 2\nframes 1\n", errors));
}

TEST(Base64Test, BytesComeBackAsTheyWere) {
    for (const std::string& bytes : {std::string(""), std::string("a"), std::string("ab"),
                                     std::string("abc"), std::string("\0\xff\x10 z", 5)}) {
        std::string back;
        ASSERT_TRUE(SessionRecorder::DecodeBase64(SessionRecorder::EncodeBase64(bytes), back));
        EXPECT_EQ(back, bytes);
    }
    EXPECT_EQ(SessionRecorder::EncodeBase64("abcd"), "YWJjZA==");
    std::string out;
    EXPECT_FALSE(SessionRecorder::DecodeBase64("YW!j", out));
}

}  // namespace
}  // namespace cf
