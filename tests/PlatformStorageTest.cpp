#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/Engine.h"
#include "platform/JsonRecord.h"

namespace cf {
namespace {

namespace fs = std::filesystem;

class PlatformStorage : public ::testing::Test {
  protected:
    PlatformStorage() {
        std::string pattern = (fs::temp_directory_path() / "cf-storage-XXXXXX").string();
        // mkdtemp replaces the six X characters in place and creates the folder, so it needs a
        // writable buffer that ends with them. Each fixture thus gets a folder of its own.
        dir = mkdtemp(pattern.data());
        e.log.SetEcho(false);
        e.storage.SetDataFolder(dir);
    }
    ~PlatformStorage() override {
        std::error_code ec;
        // The overload with an error code does not throw on a failed removal, which matters inside
        // a destructor.
        fs::remove_all(dir, ec);
    }

    std::string Path(const std::string& name) const { return dir + "/" + name; }
    // Reads in binary, so comparisons are byte for byte. A missing file and an empty one both give
    // "", so a case that must tell them apart asks for existence too.
    static std::string Slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static void Put(const std::string& path, const std::string& text) {
        // The stream is a temporary and closes at the end of the statement, so the bytes are in
        // the file before the next line looks.
        std::ofstream(path, std::ios::binary) << text;
    }
    // Directory iteration has no fixed order, hence the sort. Only the top level is listed, with
    // folders as well as files.
    std::vector<std::string> Listing() const {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(dir))
            out.push_back(entry.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    std::string dir;
    Engine e;
};

// ---- files ----------------------------------------------------------------------------------

TEST_F(PlatformStorage, WriteTextReplacesTheFileAndLeavesNoTemporary) {
    const std::string path = Path("save.json");
    std::string error;
    ASSERT_TRUE(e.storage.WriteText(path, "first, and longer", &error)) << error;
    ASSERT_TRUE(e.storage.WriteText(path, "second", &error)) << error;
    EXPECT_EQ(e.storage.ReadText(path), "second");
    EXPECT_TRUE(e.storage.Exists(path));
    // Beside the file its last good copy once the flusher has been; no temporary.
    e.storage.WaitForFlushes();
    const auto listing = Listing();
    EXPECT_TRUE(listing == std::vector<std::string>{"save.json"} ||
                listing == (std::vector<std::string>{"save.json", "save.json.good"}))
        << ::testing::PrintToString(listing);
    ASSERT_TRUE(e.storage.WriteText(path, ""));
    EXPECT_EQ(e.storage.ReadText(path), "");
}

TEST_F(PlatformStorage, FailedWriteLeavesTheOldFileWhole) {
    struct Case {
        const char* name;
        // Runs before the listing is taken, so a folder it creates is not mistaken for something
        // the failed write left behind.
        std::function<std::string()> prepare;  // returns the path to write
    };
    const std::vector<Case> cases = {
        {"target is a folder",
         [this] {
             fs::create_directory(Path("b.json"));
             return Path("b.json");
         }},
        {"folder is missing", [this] { return Path("missing/c.json"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.prepare();
        Put(Path("keep.json"), "old and whole");
        const auto before = Listing();
        std::string error;
        EXPECT_FALSE(e.storage.WriteText(path, "new", &error));
        // The message must name the path that was asked for, not just give the cause.
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_EQ(Listing(), before);  // no stray temporary
        EXPECT_EQ(Slurp(Path("keep.json")), "old and whole");
    }
}

// Every write has a temporary of its own: one left by a crash, or being written by another
// process, neither blocks a save nor is touched by it.
TEST_F(PlatformStorage, AnotherWritersTemporaryNeitherBlocksNorIsTouched) {
    fs::create_directory(Path("a.json.tmp"));
    Put(Path("b.json.tmp"), "someone else's");
    EXPECT_TRUE(e.storage.WriteText(Path("a.json"), "a"));
    EXPECT_TRUE(e.storage.WriteText(Path("b.json"), "b"));
    EXPECT_EQ(Slurp(Path("a.json")), "a");
    EXPECT_EQ(Slurp(Path("b.json.tmp")), "someone else's");
    e.storage.WaitForFlushes();
    std::vector<std::string> listing = Listing();
    std::erase_if(listing, [](const std::string& n) { return n.ends_with(".good"); });
    EXPECT_EQ(listing, (std::vector<std::string>{"a.json", "a.json.tmp", "b.json", "b.json.tmp"}));
}

TEST_F(PlatformStorage, ReadTextOfAMissingFileSaysSo) {
    std::string error;
    EXPECT_FALSE(e.storage.ReadText(Path("nope.txt"), &error).has_value());
    EXPECT_NE(error.find("nope.txt"), std::string::npos);
    EXPECT_FALSE(e.storage.Exists(Path("nope.txt")));
    // Exists is about files: a folder does not count, though FolderExists finds it.
    EXPECT_FALSE(e.storage.Exists(dir));
    EXPECT_TRUE(e.storage.FolderExists(dir));
}

TEST_F(PlatformStorage, CreateFolderMakesNestedFoldersAndAcceptsExistingOnes) {
    EXPECT_TRUE(e.storage.CreateFolder(Path("x/y/z")));
    EXPECT_TRUE(e.storage.FolderExists(Path("x/y/z")));
    EXPECT_TRUE(e.storage.CreateFolder(Path("x/y/z")));
    // A regular file stands where a parent folder is needed, so the nested folder cannot be made.
    Put(Path("file"), "f");
    std::string error;
    EXPECT_FALSE(e.storage.CreateFolder(Path("file/sub"), &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(PlatformStorage, MoveAsideKeepsTheBytesBesideTheFileAndLogsALine) {
    const std::string path = Path("save.json");
    Put(path, "{broken");
    EXPECT_TRUE(e.storage.MoveAside(path, "bad syntax"));
    EXPECT_FALSE(e.storage.Exists(path));
    EXPECT_EQ(Slurp(path + ".corrupt"), "{broken");
    // One line carries both the path and the reason.
    ASSERT_EQ(e.log.history().size(), 1u);
    EXPECT_NE(e.log.history()[0].find(path), std::string::npos);
    EXPECT_NE(e.log.history()[0].find("bad syntax"), std::string::npos);

    // A move that fails is logged as well, which makes the second line.
    EXPECT_FALSE(e.storage.MoveAside(Path("absent.json"), "whatever"));
    EXPECT_EQ(e.log.history().size(), 2u);
}

// What a copy of the folder elsewhere (a browser's database) goes by: every file replaced or set
// aside counts, and nothing else does.
TEST_F(PlatformStorage, ChangesCountReplacedAndSetAsideFilesOnly) {
    // The count is compared with its value at the start, so the case does not rely on where it
    // begins.
    const std::uint64_t start = e.storage.changes();
    EXPECT_TRUE(e.storage.WriteText(Path("a.json"), "one"));
    EXPECT_TRUE(e.storage.WriteText(Path("a.json"), "two"));
    EXPECT_EQ(e.storage.changes(), start + 2);
    EXPECT_FALSE(e.storage.WriteText(Path("missing/b.json"), "no"));
    EXPECT_FALSE(e.storage.MoveAside(Path("absent.json"), "whatever"));
    EXPECT_TRUE(e.storage.AppendLine(Path("events.jsonl"), "{}"));
    (void)e.storage.ReadText(Path("a.json"));
    // The failed write, the failed move, the appended line and the read leave the count where the
    // two writes put it, at start + 2.
    EXPECT_EQ(e.storage.changes(), start + 2);
    EXPECT_TRUE(e.storage.MoveAside(Path("a.json"), "bad syntax"));
    EXPECT_EQ(e.storage.changes(), start + 3);
}

// A write of the very bytes the file holds is skipped (standing in a pay zone with no money
// would otherwise replace the profile every frame); any other difference still replaces it.
TEST_F(PlatformStorage, OnlyAWriteThatChangesTheBytesReplacesTheFile) {
    struct Case {
        const char* name;
        const char* onDisk;  // what the file holds before the write
        const char* text;    // what is written
        bool replaced;
    };
    const Case cases[] = {
        {"the same text", R"({"money":5})", R"({"money":5})", false},
        {"one byte differs, same size", R"({"money":5})", R"({"money":6})", true},
        {"the file is longer", R"({"money":5} )", R"({"money":5})", true},
        {"the file is a prefix", R"({"money":5)", R"({"money":5})", true},
        {"an empty file, empty text", "", "", false},
    };
    e.trace.KeepInMemory(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Path("profile.json");
        Put(path, c.onDisk);
        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        e.trace.ClearMemory();
        const std::uint64_t changes = e.storage.changes();
        EXPECT_TRUE(e.storage.WriteText(path, c.text));
        EXPECT_EQ(Slurp(path), c.text);
        struct stat after {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        // A replace is a rename of a new file over the old one: a new inode.
        EXPECT_EQ(after.st_ino != before.st_ino, c.replaced);
        EXPECT_EQ(e.storage.changes(), changes + (c.replaced ? 1 : 0));
        EXPECT_EQ(e.trace.lines().size(), c.replaced ? 1u : 0u);
        e.storage.WaitForFlushes();
        for (const std::string& name : Listing())
            EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    }
}

// ---- preferences ----------------------------------------------------------------------------

TEST_F(PlatformStorage, PreferencesPersistStringsAndIntegers) {
    e.storage.SetDataFolder(Path("data"));  // not there yet: Save makes it
    e.prefs.SetString("name", "Ada");
    e.prefs.SetInt("level", 7);
    // The later value wins, and a negative one must survive the round trip.
    e.prefs.SetInt("level", -3);
    EXPECT_TRUE(e.prefs.HasKey("name"));
    ASSERT_TRUE(e.prefs.Save());
    EXPECT_EQ(e.prefs.FilePath(), Path("data/prefs.json"));
    EXPECT_TRUE(e.storage.Exists(Path("data/prefs.json")));

    // A second engine on the same folder has only the file to go by, so its answers cannot come
    // from the first one's memory. No load is asked for: the first Get brings the values in.
    Engine next;
    next.log.SetEcho(false);
    next.storage.SetDataFolder(Path("data"));
    EXPECT_EQ(next.prefs.GetString("name"), "Ada");
    EXPECT_EQ(next.prefs.GetInt("level"), -3);
    EXPECT_TRUE(next.prefs.HasKey("level"));
    EXPECT_FALSE(next.prefs.HasKey("missing"));
    EXPECT_EQ(next.prefs.GetString("missing"), "");
    EXPECT_EQ(next.prefs.GetInt("missing"), 0);
    EXPECT_EQ(next.prefs.GetInt("missing", 5), 5);
    // A key of the other kind reads as missing.
    EXPECT_EQ(next.prefs.GetInt("name"), 0);
    EXPECT_EQ(next.prefs.GetString("level"), "");
    // Asking for a missing key, or for one of the other kind, is ordinary and leaves no line in
    // the log.
    EXPECT_TRUE(next.log.history().empty());
}

TEST_F(PlatformStorage, CorruptPreferencesAreMovedAsideAndStartEmpty) {
    // Two of these texts, [1, 2] and "just text", are valid JSON but not objects, and they are
    // treated like the broken ones. The empty file counts as damaged too.
    for (const std::string text :
         {"{\"name\": \"Ada\"", "[1, 2]", "", "\"just text\"", "\x01\x02"}) {
        SCOPED_TRACE(text);
        Engine local;
        local.log.SetEcho(false);
        local.storage.SetDataFolder(dir);
        const std::string path = Path("prefs.json");
        // Without this, the copy from the previous round could satisfy the check below.
        fs::remove(path + ".corrupt");
        Put(path, text);

        EXPECT_EQ(local.prefs.GetString("name"), "");
        EXPECT_EQ(local.prefs.GetInt("name"), 0);
        EXPECT_FALSE(local.storage.Exists(path));
        EXPECT_EQ(Slurp(path + ".corrupt"), text);
        // Two reads, of a string and of an integer, cause one line: the file is examined and moved
        // at the first, and the second finds the preferences already empty.
        EXPECT_EQ(local.log.history().size(), 1u);

        local.prefs.SetInt("fresh", 1);
        ASSERT_TRUE(local.prefs.Save());
        EXPECT_EQ(Slurp(path + ".corrupt"), text);  // the old bytes are not overwritten
        // Only the new key is in the file, so nothing of the damaged text was carried over.
        // Comparing parsed values keeps the check free of layout.
        EXPECT_EQ(nlohmann::json::parse(Slurp(path)), nlohmann::json({{"fresh", 1}}));
        fs::remove(path);
    }
}

// ---- JSON records ---------------------------------------------------------------------------

struct BaseRecord {
    int coins = 10;
    bool sound = true;
    template <class V>
    void Fields(V& v) {
        v("coins", coins);
        v("sound", sound);
    }
};

struct SaveRecord : BaseRecord {
    std::string name = "player";
    double speed = 1.5;
    unsigned level = 3;
    std::vector<int> unlocked;
    template <class V>
    void Fields(V& v) {
        // This Fields hides the base one, so without the call coins and sound would be neither
        // written nor read. Calling it first puts them at the front of the output.
        BaseRecord::Fields(v);
        v("name", name);
        v("speed", speed);
        v("level", level);
        v("unlocked", unlocked);
    }
};

TEST(PlatformJsonRecord, WritesFieldsInDeclarationOrderBaseFirst) {
    SaveRecord r;
    EXPECT_EQ(JsonRecord::ToJson(r),
              R"({"coins":10,"sound":true,"name":"player","speed":1.5,"level":3,"unlocked":[]})");
    r.coins = -4;
    r.unlocked = {2, 5};
    const std::string pretty = JsonRecord::ToJson(r, true);
    // The pretty form puts each field on its own line, indented by four spaces. The parse below
    // shows that it differs from the compact form in layout only.
    EXPECT_NE(pretty.find("\n    \"coins\": -4,"), std::string::npos) << pretty;
    EXPECT_LT(pretty.find("coins"), pretty.find("unlocked"));
    EXPECT_EQ(nlohmann::json::parse(pretty), nlohmann::json::parse(JsonRecord::ToJson(r)));
}

TEST(PlatformJsonRecord, ReadsBackWhatItWrote) {
    SaveRecord r;
    r.coins = 123456;
    r.sound = false;
    // Covers quotes, which must be escaped, and a two-byte UTF-8 character, which must come back
    // as the same bytes.
    r.name = "Ada \"quoted\" \xC3\xA9";
    // 0.1 has no exact binary form, so enough digits must be written for the same double to be
    // read back.
    r.speed = 0.1;
    // Above the largest 32-bit int, 2147483647, so this passes only if the field is handled as
    // unsigned throughout.
    r.level = 4000000000u;
    r.unlocked = {1, 2, 3};
    for (const bool pretty : {false, true}) {
        std::string error;
        auto back = JsonRecord::FromJson<SaveRecord>(JsonRecord::ToJson(r, pretty), &error);
        ASSERT_TRUE(back) << error;
        // The records have no equality operator, so their compact JSON is compared instead.
        EXPECT_EQ(JsonRecord::ToJson(*back), JsonRecord::ToJson(r));
    }
}

TEST(PlatformJsonRecord, MissingKeysKeepDefaultsAndUnknownKeysAreIgnored) {
    const auto r =
        JsonRecord::FromJson<SaveRecord>(R"({"level": 9, "extra": {"x": 1}, "coins": 2})");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->coins, 2);
    EXPECT_EQ(r->level, 9u);
    EXPECT_TRUE(r->sound);
    EXPECT_EQ(r->name, "player");
    EXPECT_EQ(r->speed, 1.5);
    EXPECT_TRUE(JsonRecord::FromJson<SaveRecord>("{}"));
    // Integers are fine where a real number is expected.
    const auto whole = JsonRecord::FromJson<SaveRecord>(R"({"speed": 2})");
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->speed, 2.0);
}

TEST(PlatformJsonRecord, RejectsWrongTypesNonObjectsAndBadSyntax) {
    struct Case {
        const char* text;
        const char* mentions;  // the field the error names, or "" when none
    };
    // Numbers must fit the field: 3000000000 is beyond a 32-bit int, and -1 is below an unsigned.
    // Types are not converted either, so true is no integer and 1 is no bool. The last two texts
    // hold a valid start and are refused for a trailing comma and for trailing text.
    const std::vector<Case> cases = {
        {R"({"coins": "10"})", "coins"},
        {R"({"coins": 1.5})", "coins"},
        {R"({"coins": true})", "coins"},
        {R"({"sound": 1})", "sound"},
        {R"({"name": 3})", "name"},
        {R"({"speed": "fast"})", "speed"},
        {R"({"unlocked": {}})", "unlocked"},
        {R"({"unlocked": 4})", "unlocked"},
        {R"({"coins": null})", "coins"},
        {R"({"coins": 3000000000})", "coins"},
        {R"({"coins": -3000000000})", "coins"},
        {R"({"level": -1})", "level"},
        {"[1, 2]", ""},
        {"3", ""},
        {"null", ""},
        {R"("text")", ""},
        {"{", ""},
        {"", ""},
        {R"({"coins": 1,})", ""},
        {R"({"coins": 1} trailing)", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_FALSE(JsonRecord::FromJson<SaveRecord>(c.text, &error).has_value());
        EXPECT_FALSE(error.empty());
        // Searching for "" succeeds at position 0, so cases that name no field pass this check
        // with whatever message they got.
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace cf

namespace cf {
namespace {

// Takes over the fixture unchanged, so these cases get the same temporary folder and engine under
// a suite name of their own.
class EventLogTest : public PlatformStorage {};

// An event log is written only when it is a regular file (or none yet): a FIFO in its place
// would block the game until someone reads it.
TEST_F(EventLogTest, OnlyARegularFileIsAppendedTo) {
    ASSERT_EQ(::mkfifo(Path("fifo.jsonl").c_str(), 0644), 0);
    // mkfifo may report success without a FIFO being there, so the file is looked at before the
    // case relies on it.
    if (!fs::is_fifo(Path("fifo.jsonl")))
        GTEST_SKIP() << "this file system makes no FIFOs (the WebAssembly build's under node)";
    fs::create_directory(Path("folder.jsonl"));
    EXPECT_FALSE(e.storage.AppendLine(Path("fifo.jsonl"), "{}"));
    EXPECT_FALSE(e.storage.AppendLine(Path("folder.jsonl"), "{}"));
    EXPECT_TRUE(e.storage.AppendLine(Path("new.jsonl"), "{}"));
    // The line is given without its end; AppendLine adds the newline and creates the file if there
    // is none.
    EXPECT_EQ(Slurp(Path("new.jsonl")), "{}\n");
}

// A log that is a link to a file elsewhere is never written through: the game writes only
// inside its data folder. It is refused with one log line however many events come.
TEST_F(EventLogTest, ALinkInALogsPlaceIsRefusedOnce) {
    test::TempDir elsewhere;
    const std::string outside = elsewhere / "someone's.txt";
    Put(outside, "theirs");
    fs::create_symlink(outside, Path("analytics.jsonl"));
    e.log.ClearHistory();
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(e.storage.AppendLine(Path("analytics.jsonl"), "{}"));
    EXPECT_EQ(Slurp(outside), "theirs");
    ASSERT_EQ(e.log.history().size(), 1u);
    EXPECT_NE(e.log.history()[0].find("symbolic link"), std::string::npos) << e.log.history()[0];
    // A link to nowhere is not followed to create its target either.
    fs::remove(Path("analytics.jsonl"));
    fs::create_symlink(elsewhere / "new.txt", Path("analytics.jsonl"));
    EXPECT_FALSE(e.storage.AppendLine(Path("analytics.jsonl"), "{}"));
    EXPECT_FALSE(fs::exists(elsewhere / "new.txt"));
}

// Past its cap a log becomes <log>.1 (replacing an older one) and a new one begins, so the
// logs of a long-played game hold at most twice the cap.
TEST_F(EventLogTest, IsCutAtItsCapKeepingOneOlderFile) {
    const std::string path = Path("events.jsonl");
    const std::string line(1000, 'x');
    // A line takes 1001 bytes with its newline, so this is how many whole lines fit within the
    // cap.
    const size_t perFile = Storage::kMaxLogBytes / (line.size() + 1);
    // Three times what one file can hold forces at least two cuts, so the second has to replace
    // the .1 file that the first one made.
    for (size_t i = 0; i < perFile * 3; ++i)
        ASSERT_TRUE(e.storage.AppendLine(path, line));
    EXPECT_LT(fs::file_size(path), Storage::kMaxLogBytes);
    EXPECT_LT(fs::file_size(path + ".1"), Storage::kMaxLogBytes);
    // The older file ends less than two lines short of the cap, which shows that a log is cut when
    // it is full and not earlier.
    EXPECT_GT(fs::file_size(path + ".1"), Storage::kMaxLogBytes - 2 * (line.size() + 1));
    EXPECT_EQ(Listing(), (std::vector<std::string>{"events.jsonl", "events.jsonl.1"}));
}

TEST_F(PlatformStorage, AFolderInASymlinkLoopIsRefusedNotThrown) {
    // The two links point at each other, so resolving a/data never arrives at a folder. The first
    // link is made while its target does not exist yet, which symbolic links allow.
    fs::create_directory_symlink(Path("b"), Path("a"));
    fs::create_directory_symlink(Path("a"), Path("b"));
    std::string error;
    EXPECT_FALSE(e.storage.CreateFolder(Path("a/data"), &error));
    EXPECT_NE(error.find("a/data"), std::string::npos) << error;
}

// The HUD shows the latest notice for a few seconds; each is posted once however often its
// cause recurs, and every save failure of a run is one notice.
TEST_F(PlatformStorage, NoticesArePostedOnceAndShownForAWhile) {
    e.trace.KeepInMemory(true);
    // Notices are dated by this frame number, so the times below count from 10.
    e.notices.SetFrame(10);
    e.notices.SaveFailed("cannot create a: no room");
    e.notices.SaveFailed("cannot create b: no room");
    e.notices.Post("A damaged file was set aside", "x.corrupt");
    e.notices.Post("A damaged file was set aside", "x.corrupt");
    // Four calls make two notices: the save failures count as one although their texts differ, and
    // the repeated post counts once.
    EXPECT_EQ(e.notices.posted(), 2);
    EXPECT_EQ(e.notices.Showing(10), "A damaged file was set aside");
    // The last frame is included: the notice still shows at 10 + kShowFrames and is gone one frame
    // later.
    EXPECT_EQ(e.notices.Showing(10 + Notices::kShowFrames), "A damaged file was set aside");
    EXPECT_EQ(e.notices.Showing(11 + Notices::kShowFrames), "");
    std::ostringstream printed;
    // Set only now, so the stream receives the third notice and none of the earlier ones.
    e.notices.SetEcho(&printed);
    e.notices.Post("Another", "why");
    EXPECT_EQ(printed.str(), "crowdforge: Another (why)\n");
}

}  // namespace
}  // namespace cf

namespace cf {
namespace {

// A write killed half-way leaves its temporary; the next game holding the folder removes such
// leftovers, and only files of that name.
TEST_F(PlatformStorage, StaleTemporariesAreRemovedAndNothingElse) {
    fs::create_directory(Path("data"));
    // One leftover lies in a subfolder and the next at the top, so the search must go down into
    // folders. Both names end in two numbers joined by a dash before .tmp.
    Put(Path("data/USER_DATA.json.4242-7.tmp"), "half");
    Put(Path("IDLE.json.1-1.tmp"), "half");
    Put(Path("data/USER_DATA.json"), "whole");
    Put(Path("notes.tmp"), "a player's");
    // Close to the pattern, but "ab" is not a number, so the file must stay.
    Put(Path("x.json.12-ab.tmp"), "not ours");
    EXPECT_EQ(Storage::RemoveStaleTemporaries(dir), 2);
    EXPECT_EQ(Listing(), (std::vector<std::string>{"data", "notes.tmp", "x.json.12-ab.tmp"}));
    // Listing() does not look inside data, so the finished file there is checked on its own.
    EXPECT_EQ(Slurp(Path("data/USER_DATA.json")), "whole");
}

}  // namespace
}  // namespace cf
