// Recorded sessions played again: the golden replays of tests/replays, and what a replay says
// when the game no longer follows its recording.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "Replay.h"
#include "TestSupport.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/SessionRecorder.h"
#include "platform/StateDigest.h"

namespace cf {
namespace {

namespace fs = std::filesystem;

// The folder is reached from the assets folder, so the goldens are found whatever the working
// directory of the test run.
const std::string kReplays = std::string(CROWDFORGE_TEST_ASSETS) + "/../tests/replays";

// Lists the stems of the .replay files, so "lost-level.replay" gives "lost-level". Callers put the
// folder and the extension back themselves.
std::vector<std::string> Goldens() {
    std::vector<std::string> names;
    // With an error code, a folder that can't be opened gives an empty list here instead of an
    // exception.
    std::error_code ec;
    for (const auto& f : fs::directory_iterator(kReplays, ec))
        if (f.path().extension() == ".replay")
            names.push_back(f.path().stem().string());
    // A directory iterator promises no order, so sorting keeps the order of the tests the same
    // from one machine to the next.
    std::sort(names.begin(), names.end());
    return names;
}

// The parameter is a golden's stem as Goldens() returns it, dashes included.
class GoldenReplayTest : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenReplayTest, ReplaysToItsEndWithEveryCheckTheSame) {
    test::TempDir dir;
    const std::string text = test::ReadFile(kReplays + "/" + GetParam() + ".replay");
    // A replay without check lines would reach its end having compared nothing, and pass. The
    // newline in front makes the word count only where a line starts.
    ASSERT_NE(text.find("\ncheck "), std::string::npos) << "a golden replay checks the game";
    std::ostringstream out;
    const Replay::Result r = Replay::Run(text, CROWDFORGE_TEST_ASSETS, dir / "data", out);
    // Asked apart from ok and without stopping the test, so a golden that fails because the assets
    // moved on says so beside the check that differed.
    EXPECT_TRUE(r.sameAssets) << "the assets changed since " << GetParam()
                              << " was recorded: see docs/headless-script.md";
    EXPECT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors.front());
}

INSTANTIATE_TEST_SUITE_P(Recorded, GoldenReplayTest, ::testing::ValuesIn(Goldens()),
                         [](const auto& info) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names, so "lost-level" is shown as "lost_level". Two goldens that
                             // differ only in a dash against an underscore would end up with the
                             // same name, which GoogleTest refuses.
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
    // The same seed goes to the game here and to the recorder in Begin below. The two must stay
    // equal, since the replay has only the recorded seed to start from.
    o.seed = 5;
    o.echoLog = false;
    Game game(o);
    SessionRecorder recorder;
    // The recorder begins and is attached before Boot, so the recording covers the session from
    // its start, including data files that were in the folder beforehand.
    recorder.Begin(game.engine(), 5);
    game.SetRecorder(&recorder);
    EXPECT_TRUE(game.Boot());
    HeadlessScript s;
    std::vector<std::string> errors;
    EXPECT_TRUE(s.Parse(script, errors));
    std::ostringstream out;
    EXPECT_TRUE(s.Run(game, out, errors));
    // The recording is closed before its text is taken.
    recorder.End();
    return recorder.Text();
}

// Start, steer with a drag, and more frames than one check's worth.
const char* kSession =
    "frames 2\nbutton 0\nframes 20\npress 540 500\nmove 300 500\n"
    "frames 25 0.02\nrelease 300 500\nframes 40\n";

class RecordingTest : public ::testing::Test {
  protected:
    // Each test gets its own folder. Recordings use "data" inside it and replays use another name,
    // because a replay refuses a folder that already holds something.
    test::TempDir dir;
};

TEST_F(RecordingTest, ASessionReplaysFrameForFrameFromItsOwnDataFiles) {
    // Data of an earlier session in the folder: the replay starts from these bytes, not from
    // a fresh profile.
    test::WriteFile(dir / "data/data/USER_DATA.json", R"({"level":3,"money":250})");
    const std::string text = Record(kSession, dir / "data");
    // Names in a recording are relative to the data folder: the file written as
    // data/data/USER_DATA.json under the temporary folder appears as data/USER_DATA.json.
    EXPECT_NE(text.find("datafile data/USER_DATA.json "), std::string::npos);
    // The script presses a button by its number, while the recording holds the button's path in
    // the scene.
    EXPECT_NE(text.find("click Canvas/Buttons/Start\n"), std::string::npos);
    // Frame 30 is checked within the 25 longer frames.
    EXPECT_NE(text.find("pointer move 300 500\nframes 8 0.02\ncheck 30 "), std::string::npos);
    std::ostringstream out;
    const Replay::Result r = Replay::Run(text, CROWDFORGE_TEST_ASSETS, dir / "again", out);
    EXPECT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors.front());
    // The sum follows the frames lines of kSession and comes to 87. The first 22 pass before the
    // drag moves, so the check at frame 30 falls after 8 of the 25 longer frames, which is why the
    // recording splits them there.
    EXPECT_EQ(r.frames, 2u + 20 + 25 + 40);
}

TEST_F(RecordingTest, TheFirstCheckThatDiffersStopsTheReplayAndSaysWhat) {
    std::string text = Record(kSession, dir / "data");
    // The second check, with the profile's digest spoiled.
    const size_t second = text.find("check 60 ");
    ASSERT_NE(second, std::string::npos);
    // The search starts at the second check, so the digest in the check of frame 30 stays as
    // recorded and the replay gets past it.
    const size_t at = text.find("\"file:data/USER_DATA.json\":\"", second);
    ASSERT_NE(at, std::string::npos);
    // The text searched for is 28 characters long, from its first quote to the one that opens the
    // value, so this is the first character of the digest. A '0' becomes '1' and anything else
    // becomes '0', so the character is sure to change.
    text[at + 28] = text[at + 28] == '0' ? '1' : '0';
    std::ostringstream out;
    const Replay::Result r = Replay::Run(text, CROWDFORGE_TEST_ASSETS, dir / "again", out);
    EXPECT_FALSE(r.ok);
    // The session has 87 frames, so 60 shows that the replay stopped at the spoiled check.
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
    // One leftover file is enough to make the folder unfit, even though the recording itself has
    // its seed and frames.
    test::WriteFile(dir / "b/left.txt", "x");
    const auto r =
        Replay::Run("recording 2\nseed 1\nframes 2\n", CROWDFORGE_TEST_ASSETS, dir / "b", out);
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_NE(r.errors[0].find("needs an empty data folder"), std::string::npos);
    std::vector<std::string> errors;
    HeadlessScript s;
    // The parser wants the seed before the first frames: a seed that comes later is refused just
    // like a missing one.
    EXPECT_FALSE(s.Parse("recording 2\nframes 1\nseed 2\n", errors));
    EXPECT_FALSE(s.Parse("recording 2\nframes 1\n", errors));
}

TEST(Base64Test, BytesComeBackAsTheyWere) {
    // Lengths 0 to 3 go through each form of padding: one byte leaves two '=', two bytes leave
    // one, three leave none. The last string gives its length because it starts with a zero byte,
    // which would otherwise end it at once.
    for (const std::string& bytes : {std::string(""), std::string("a"), std::string("ab"),
                                     std::string("abc"), std::string("\0\xff\x10 z", 5)}) {
        std::string back;
        ASSERT_TRUE(SessionRecorder::DecodeBase64(SessionRecorder::EncodeBase64(bytes), back));
        EXPECT_EQ(back, bytes);
    }
    // A round trip alone would also pass with an alphabet of our own, so one known result pins the
    // standard one.
    EXPECT_EQ(SessionRecorder::EncodeBase64("abcd"), "YWJjZA==");
    std::string out;
    EXPECT_FALSE(SessionRecorder::DecodeBase64("YW!j", out));
}

}  // namespace
}  // namespace cf

namespace cf {
namespace {

// Replays as a stranger may craft them: each refused before the game starts, with the line,
// and nothing written anywhere (the data folder is not even made), or replayed when it is a
// recording the recorder could have written.
TEST(CraftedReplayTest, OnlyWhatTheRecorderWritesIsReplayed) {
    test::TempDir dir;
    // The target of the crafted dump and shot lines. It lies outside the data folders of the cases
    // and is read again after the last of them.
    const std::string victim = dir / "victim.txt";
    test::WriteFile(victim, "the player's own file");
    const std::string head = "recording 2\nseed 1\nassets 0\n";
    const std::string body = "screen 1080 1920\nframes 2\n";
    struct Case {
        const char* name;
        std::string text;
        std::string says;  // "" for a replay that runs
    };
    // The length is given because a plain literal would stop at the zero byte and leave the
    // harmless name "data/a".
    const std::string nul("data/a\0b", 8);
    const Case cases[] = {
        // The bytes of a data file written over any file by a dump the replay runs.
        {"DumpAfterADataFile",
         head + "datafile data/x cHduZWQ=\n" + body + "dump file data/x --raw " + victim + "\n",
         "line 7: \"dump\" has no place in a recording"},
        {"DumpOfTheScene", head + body + "dump scene " + victim + "\n", "line 6: \"dump\""},
        {"Shot", head + body + "shot " + victim + "\n", "line 6: \"shot\""},
        {"ScriptOnlyInput", head + body + "press 1 1\n", "line 6: \"press\""},
        {"Wait", head + body + "wait until phase park\n", "line 6: \"wait\""},
        {"AbsoluteName", head + "datafile /etc/x YQ==\n" + body, "line 4: datafile takes"},
        {"ParentName", head + "datafile data/../../x YQ==\n" + body, "line 4: datafile takes"},
        {"DotName", head + "datafile ./data/x YQ==\n" + body, "line 4: datafile takes"},
        {"EmptyPart", head + "datafile data//x YQ==\n" + body, "line 4: datafile takes"},
        {"NulInName", head + "datafile " + nul + " YQ==\n" + body, "line 4: datafile takes"},
        {"LastGoodCopy", head + "datafile data/USER_DATA.json.good YQ==\n" + body,
         "line 4: datafile takes"},
        {"Temporary", head + "datafile data/USER_DATA.json.1-2.tmp YQ==\n" + body,
         "line 4: datafile takes"},
        {"SetAside", head + "datafile data/USER_DATA.json.corrupt YQ==\n" + body,
         "line 4: datafile takes"},
        {"Recording", head + "datafile recordings/a.replay YQ==\n" + body,
         "line 4: datafile takes"},
        {"Twice", head + "datafile data/x YQ==\ndatafile data/x Yg==\n" + body,
         "line 5: datafile data/x is given twice (line 4 gave it first)"},
        {"FileAndFolder", head + "datafile data YQ==\ndatafile data/x Yg==\n" + body,
         "line 4: datafile data is also the folder of data/x"},
        {"Base64Cut", head + "datafile data/x YWJ\n" + body, "line 4: datafile: the bytes"},
        {"Base64PaddingInside", head + "datafile data/x YQ==YQ==\n" + body,
         "line 4: datafile: the bytes"},
        {"Base64StrayBits", head + "datafile data/x YR==\n" + body, "line 4: datafile: the bytes"},
        {"Base64StrayCharacter", head + "datafile data/x Y!==\n" + body,
         "line 4: datafile: the bytes"},
        {"CutInsideTheHead", head + "datafile data/x YQ==\n", "ends inside its head"},
        {"NoSeed", "recording 2\nframes 1\n", "needs its seed line"},
        {"OldVersion", "recording 1\nseed 1\nframes 1\n", "line 1: this build replays"},
        {"TenMillionFrames", head + "frames 10000000\n", "line 4: a recording runs at most 30"},
        {"FramesUnchecked", head + "frames 30\nframes 1\n", "line 5: a recording checks every"},
        {"CheckOfAnotherFrame", head + "frames 30\ncheck 60 {}\n", "line 5: a check of frame 60"},
        {"HugeScreen", head + "screen 16384 16384\n" + body, "line 4: expected: screen W H"},
        {"ScreenTooManyPixels", head + "screen 8192 8192\n" + body, "line 4: expected: screen"},
        {"NotARecording", "frames 2\ndump scene " + victim + "\n",
         "not a recording (no recording line)"},
        {"WithAnEmptyDataFile", head + "datafile data/notes.json\n" + body, ""},
        {"AsRecorded", head + "datafile idlePart/IDLE_COMPONENT.json e30=\n" + body, ""},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each case, named by a counter, so that its absence after a refusal can't be
        // confused with what another case left.
        const std::string folder = dir / ("data" + std::to_string(i++));
        std::ostringstream out;
        const Replay::Result r = Replay::Run(c.text, CROWDFORGE_TEST_ASSETS, folder, out);
        if (c.says.empty()) {
            // Only ok is asked here. The head's "assets 0" is a made-up key, and a key that
            // differs doesn't by itself stop a replay.
            EXPECT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors.front());
            continue;
        }
        EXPECT_FALSE(r.ok);
        // The lines below read the first error, so an empty list has to end the test here.
        ASSERT_FALSE(r.errors.empty());
        EXPECT_NE(r.errors.front().find(c.says), std::string::npos) << r.errors.front();
        EXPECT_FALSE(test::Exists(folder)) << "refused, yet the data folder was made";
        EXPECT_EQ(r.frames, 0u);
    }
    EXPECT_EQ(test::ReadFile(victim), "the player's own file");
}

// What the recorder writes for an empty data file, a replay reads back as an empty file.
TEST(CraftedReplayTest, AnEmptyDataFileIsRecordedAndReplayed) {
    test::TempDir dir;
    test::WriteFile(dir / "data/data/notes.json", "");
    const std::string text = Record("frames 3\n", dir / "data");
    // The newline right after the name shows that an empty file is written as its name alone, with
    // no bytes and no trailing space.
    EXPECT_NE(text.find("\ndatafile data/notes.json\n"), std::string::npos) << text;
    std::ostringstream out;
    const Replay::Result r = Replay::Run(text, CROWDFORGE_TEST_ASSETS, dir / "again", out);
    EXPECT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors.front());
    EXPECT_TRUE(test::Exists(dir / "again/data/notes.json"));
}

// Spread over a round, the digest still looks at every object once, into its own root's part,
// whatever the length of the list: an object moved shows in its root's part at the next check
// and in no other, and moved back gives the parts it had. Roots sharing a name share a part;
// objects of roots made in turn are mixed in the list.
TEST(StateDigestTest, EveryObjectShowsInItsRootsPartAtTheNextCheck) {
    constexpr double kFrame = 1.0 / 60;
    // The sizes lie around the 30 frames of a round: fewer objects than frames, exactly as many,
    // one more, and 95, which is three times 30 with 5 left over.
    for (const int objects : {1, 30, 31, 95}) {
        Engine e;
        e.log.SetEcho(false);
        std::vector<GameObject*> all = {e.scene.CreateObject("Level"), e.scene.CreateObject("Park"),
                                        e.scene.CreateObject("Level")};
        // With a size of 1 the scene still holds its three roots, but only the first is in the
        // list and gets moved.
        all.resize(std::min<size_t>(all.size(), static_cast<size_t>(objects)));
        // Object i hangs under root i % 3, so neighbours in the list belong to different roots.
        // The expected part below relies on the same remainder.
        for (int i = 3; i < objects; ++i)
            all.push_back(e.scene.CreateObject(i % 4 ? "Coin" : "Trap",
                                               &all[static_cast<size_t>(i) % 3]->transform()));
        StateDigest::Spread spread(SessionRecorder::kCheckEvery);
        // Runs frames until Step hands over the parts of a finished round, so each call returns
        // the next complete check.
        auto check = [&] {
            for (;;) {
                e.Frame(kFrame);
                if (auto parts = spread.Step(e))
                    return *parts;
            }
        };
        check();  // the first round began before the objects were there
        const StateDigest::Parts still = check();
        for (size_t k = 0; k < all.size(); ++k) {
            Transform& t = all[k]->transform();
            t.SetLocalPosition(t.localPosition() + Vec3(0, 1, 0));
            const StateDigest::Parts moved = check();
            // The first three are roots and show under their own name, the others under their
            // parent's. Object 7 has remainder 1 and belongs to "scene:Park"; object 5 has
            // remainder 2 and belongs to "scene:Level".
            const std::string part = "scene:" + (k < 3 ? all[k] : all[k % 3])->name;
            // Both directions are asked: the part of the moved object must differ and the others
            // must not. A part missing from the new check makes at() throw, which fails the test
            // too.
            for (const auto& [name, value] : still)
                EXPECT_EQ(moved.at(name) != value, name == part)
                    << objects << " objects, object " << k << ": " << name;
            // Undoing the move also gives the next object the same starting point, so one baseline
            // serves the whole loop.
            t.SetLocalPosition(t.localPosition() - Vec3(0, 1, 0));
            EXPECT_EQ(check(), still) << objects << " objects, object " << k << " back";
        }
    }
}

TEST(Base64Test, OnlyTheSpellingTheEncoderGivesIsRead) {
    // "YR==" and "YWK=" have the right shape but bits set that belong to no byte: R is 010001, and
    // of its six bits only the first two are used, so the rest must be zero as in "YQ==". "Y==="
    // carries six bits, too few for a byte. The last string states its length to keep its zero
    // byte.
    for (const std::string& bad : std::vector<std::string>{
             "YQ=", "YQ==YQ==", "YR==", "YWK=", "Y===", "====", "YW J", std::string("YW\0=", 4)}) {
        std::string out;
        EXPECT_FALSE(SessionRecorder::DecodeBase64(bad, out)) << bad;
    }
}

// The assets a replay is keyed to are those play reads: another look (a material's colour, a
// sound, a model) keeps every golden valid, a changed rule stops each at its first check.
class AssetsKeyTest : public ::testing::Test {
  protected:
    // Replaces the first occurrence of a text in one file of a private copy of the assets and
    // returns the folder of that copy. Calls within a test add up, since they work on the same
    // copy.
    std::string Changed(const std::string& file, const std::string& from, const std::string& to) {
        const std::string assets = dir / "assets";
        // Copied on the first call only; copying again would fail on the existing files or undo
        // earlier changes.
        if (!test::Exists(assets))
            fs::copy(CROWDFORGE_TEST_ASSETS, assets, fs::copy_options::recursive);
        std::string text = test::ReadFile(assets + "/" + file);
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << file << ": " << from;
        // The expectation above doesn't stop the function, and replace would throw on a position
        // that wasn't found.
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
        test::WriteFile(assets + "/" + file, text);
        return assets;
    }
    test::TempDir dir;
};

TEST_F(AssetsKeyTest, AnotherLookKeepsEveryGoldenValid) {
    const std::string before = StateDigest::AssetsDigest(CROWDFORGE_TEST_ASSETS);
    // This call also makes the copy, so it has to come before the reads from dir / "assets" below.
    Changed("render/art.json", "\"BotBlue\": [0.25, 0.5, 0.95]", "\"BotBlue\": [0.3, 0.5, 0.9]");
    const std::string wav = test::ReadFile(dir / "assets/audio/tap.wav");
    // Four bytes replace four, so the sound keeps its length. The new bytes contain no zero, which
    // would cut the literal short on its way into a string.
    Changed("audio/tap.wav", wav.substr(wav.size() - 4), "\x01\x02\x03\x04");
    const std::string glb = test::ReadFile(dir / "assets/models/coin.glb");
    test::WriteFile(dir / "assets/models/coin.glb.unused", glb);
    EXPECT_EQ(StateDigest::AssetsDigest(dir / "assets"), before);
    for (const std::string& name : Goldens()) {
        SCOPED_TRACE(name);
        std::ostringstream out;
        // The data folders lie beside the assets copy and carry the golden's name, so each replay
        // starts with an empty one.
        const Replay::Result r = Replay::Run(test::ReadFile(kReplays + "/" + name + ".replay"),
                                             dir / "assets", dir / ("data-" + name), out);
        EXPECT_TRUE(r.sameAssets);
        EXPECT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors.front());
    }
}

TEST_F(AssetsKeyTest, AChangedRuleFailsAtTheFirstCheck) {
    // The text must match the template's spelling exactly, spaces included; if the file is
    // reformatted, Changed reports that it was not found.
    const std::string assets =
        Changed("templates/bots/bot_body.json", "\"type\": \"NavMeshAgent\", \"speed\": 3.5",
                "\"type\": \"NavMeshAgent\", \"speed\": 5");
    EXPECT_NE(StateDigest::AssetsDigest(assets), StateDigest::AssetsDigest(CROWDFORGE_TEST_ASSETS));
    std::ostringstream out;
    const Replay::Result r =
        Replay::Run(test::ReadFile(kReplays + "/lost-level.replay"), assets, dir / "data", out);
    // Different assets are reported but don't refuse the replay: it still runs until a check shows
    // a difference.
    EXPECT_FALSE(r.sameAssets);
    EXPECT_FALSE(r.ok);
    // The frame count follows the constant, but the message below spells out frame 30, as other
    // tests here spell out checks 30 and 60. A new interval means changing those texts as well.
    EXPECT_EQ(r.frames, SessionRecorder::kCheckEvery);
    ASSERT_FALSE(r.errors.empty());
    EXPECT_NE(r.errors.front().find("frame 30: the game differs from the recording"),
              std::string::npos)
        << r.errors.front();
}

}  // namespace
}  // namespace cf
