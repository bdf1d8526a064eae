/*
 * Writes small folders of JSON under the temp directory, loads them with ContentLoader and checks
 * either the spawned objects and merged trees or the exact errors collected. In the fixture, Write
 * lays out the files, Load fills a TemplateLibrary and gathers problems in errors_, and ErrorList
 * turns those into text for a failed assertion. GoodFolder is the shared valid baseline; the
 * parameterized error cases overlay files on it so that the planted problem is the only one to
 * report. The test component types have to be in the global registry before a file naming them is
 * loaded, which the suite setup sees to. The closing play tests need no fixture: they compare
 * levels read on demand through Ready with a load of the whole asset folder.
 */
#include "content/ContentLoader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/AssetFolder.h"
#include "platform/Component.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Template.h"
#include "platform/TemplateRef.h"

namespace cf {

namespace {

namespace fs = std::filesystem;

// The type that buddy and spawn references look for. The default power of 1 differs from the 3, 5
// and 9 used in the data, so a value that was not applied shows up in a test.
struct TestBase : Component {
    int power = 1;
    // The string is the key used in the JSON and the member pointer is where its value goes; a key
    // not described here is an unknown field to the loader.
    static void Describe(Fields<TestBase>& f) { f.Field("power", &TestBase::power, "Strength."); }
};

// Exists to check that a Ref<TestBase> accepts a derived component and that inherited fields can
// be set from data.
struct TestDerived : TestBase {
    std::string title;
    // Base<TestBase>() brings in the base's fields. The level's "Based" object relies on it when
    // it sets power to 5 on a TestDerived.
    static void Describe(Fields<TestDerived>& f) {
        f.Base<TestBase>().Field("title", &TestDerived::title, "Shown name.");
    }
};

// References are written as strings: "." is the object the scope starts at, "#level" is an object
// by id, and "B2/Hat" is a path of child names.
struct TestMover : Component {
    int count = 0;
    // GoodFolder sets no speed, so the spawned level mover must still show 1.5.
    float speed = 1.5f;
    Vec3 offset = Vec3(0);
    std::string label;
    Ref<GameObject> target;
    // The one required reference. It has to be present and non-empty after merging, so an override
    // entry may leave it out when the template's entry already gives it.
    Ref<GameObject> anchor;
    // The data names an object, but the reference holds the TestBase component on it; an object
    // without one is an error.
    Ref<TestBase> buddy;
    // Problems in a list are reported per element, for example /components/0/waypoints/1 for the
    // second entry.
    std::vector<Ref<GameObject>> waypoints;
    // Holds a template by its path in the folder. That template's root must have a TestBase, which
    // gun.json has and bot.json lacks.
    TemplateRef<TestBase> spawn;
    // Described with State rather than Field, so giving it in JSON is an error even though the
    // name is known.
    int hits = 0;
    static void Describe(Fields<TestMover>& f) {
        // Required() applies to the field described just before it, here anchor, so its place in
        // the chain matters.
        f.Field("count", &TestMover::count, "How many.")
            .Field("speed", &TestMover::speed, "Units per second.")
            .Field("offset", &TestMover::offset, "Local offset.")
            .Field("label", &TestMover::label, "Display label.")
            .Field("target", &TestMover::target, "What it moves to.")
            .Field("anchor", &TestMover::anchor, "What it is tied to.")
            .Required()
            .Field("buddy", &TestMover::buddy, "A partner with a TestBase.")
            .Field("waypoints", &TestMover::waypoints, "Stops on the way.")
            .Field("spawn", &TestMover::spawn, "What it drops.")
            .State("hits", &TestMover::hits, "Hits taken so far.");
    }
};

using Files = std::map<std::string, std::string>;

// A valid folder: a level that places a bot template which itself places a gun template.
Files GoodFolder() {
    // Keys are paths relative to the folder, the same strings that Find takes and that errors
    // report. Values are chosen to show which source won: the gun has power 3, B1 overrides it to
    // 9, and B2 places the same bot without touching it. B1 also lists two movers against the
    // bot's one, so one merges and one is added.
    return {
        {"templates/gun.json", R"({
            "name": "Gun", "components": [
                {"type": "TestBase", "power": 3},
                {"type": "TestMover", "anchor": ".", "target": "Barrel"}],
            "children": [{"name": "Barrel"}]})"},
        {"templates/bot.json", R"({
            "name": "Bot", "tag": "Enemy",
            "components": [{"type": "TestMover", "count": 1, "anchor": ".", "target": "Gun",
                            "buddy": "Gun"}],
            "children": [{"instance": "templates/gun.json"}, {"name": "Hat"}]})"},
        {"levels/a.json", R"({
            "name": "Level", "id": "level",
            "components": [{"type": "TestMover", "anchor": "#level", "target": "B1",
                            "spawn": "templates/gun.json", "waypoints": ["B1", "B2/Hat"],
                            "buddy": "Based"}],
            "children": [
                {"name": "Based", "components": [{"type": "TestDerived", "power": 5}]},
                {"instance": "templates/bot.json", "name": "B1", "position": [1, 2, 3],
                 "components": [{"type": "TestMover", "target": "Hat"},
                                {"type": "TestMover", "anchor": "Gun", "count": 7}],
                 "children": [{"name": "Gun", "layer": 4,
                               "components": [{"type": "TestBase", "power": 9}]},
                              {"name": "Extra"}]},
                {"instance": "templates/bot.json", "name": "B2", "active": false}]})"},
        {"scene.json", R"({"objects": [
            {"name": "World", "components": [{"type": "TestMover", "anchor": "Player"}]},
            {"name": "Player", "instance": "templates/bot.json"}]})"},
    };
}

// Gives each test its own empty folder. GoogleTest makes a new fixture object per test, so errors_
// starts empty as well.
class ContentLoaderTest : public ::testing::Test {
  protected:
    // Runs once per suite, before its first test. ContentLoaderErrorTest inherits it and is a
    // suite of its own, so one process can register the same names twice.
    static void SetUpTestSuite() {
        auto& r = ComponentRegistry::Global();
        r.Register<TestBase>("TestBase", "A test base type.");
        r.Register<TestDerived>("TestDerived", "A test type derived from TestBase.");
        r.Register<TestMover>("TestMover", "A test type with one field of each kind.");
    }
    void SetUp() override {
        // Test info exists only while a test is running, so the folder name is built here and not
        // in the suite setup.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        // Names of parameterized tests contain slashes, such as Planted/ContentLoaderErrorTest,
        // which would otherwise turn into nested folders.
        for (char& ch : name)
            if (ch == '/')
                ch = '_';
        // The process id keeps test processes running at the same time apart, and the test name
        // keeps tests within one process apart.
        dir_ = fs::temp_directory_path() / ("cf_content_" + std::to_string(getpid()) + "_" + name);
        // Clears what an interrupted run with the same process id may have left behind, since a
        // stray file would be loaded along with the test's own.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    // GoogleTest also calls this after a failed ASSERT, so failing tests leave no folder behind.
    void TearDown() override { fs::remove_all(dir_); }

    // A name ending in '/' makes a folder instead of a file (and replaces a file of that name).
    void Write(const Files& files) {
        // The map is walked in sorted order, so "scene.json" would be written before
        // "scene.json/". A caller who wants the folder must therefore drop the file entry first,
        // as the planted error test does.
        for (const auto& [rel, text] : files) {
            const fs::path p = dir_ / rel;
            if (!rel.empty() && rel.back() == '/') {
                fs::create_directories(p);
                continue;
            }
            // Opening an ofstream does not create missing folders, so the parent has to exist
            // first.
            fs::create_directories(p.parent_path());
            // Binary mode keeps line ends as written, so sizes and reported columns do not depend
            // on the platform. The temporary stream closes at the end of the statement, so the
            // text is on disk before Load runs.
            std::ofstream(p, std::ios::binary) << text;
        }
    }
    // Leaves errors_ as it is beforehand; tests that load in a loop clear it themselves between
    // rounds.
    bool Load(TemplateLibrary& out) { return ContentLoader().LoadAll(dir_.string(), out, errors_); }
    // Puts each error on its own indented line, starting with a line break so that it reads well
    // after an assertion message. Empty when there are no errors.
    std::string ErrorList() const {
        std::string s;
        for (const auto& e : errors_)
            s += "\n  " + e.ToString();
        return s;
    }

    fs::path dir_;
    std::vector<DataError> errors_;
};

// Returns null both for a null object and for a path that finds nothing, so lookups can be
// compared with nullptr directly.
GameObject* Child(GameObject* o, const std::string& path) {
    Transform* t = o ? o->transform().Find(path) : nullptr;
    return t ? &t->gameObject() : nullptr;
}

// Follows values from the JSON through merging and spawning to live component pointers. ASSERT is
// used where later lines dereference the result, EXPECT for independent values.
TEST_F(ContentLoaderTest, GoodFolderSpawnsWithValuesAndReferences) {
    Write(GoodFolder());
    // Loading straight into the engine's own library lets the spawn reference be compared by
    // pointer with what Find returns.
    Engine e;
    ASSERT_TRUE(Load(e.templates)) << ErrorList();
    ASSERT_NE(e.templates.Find("scene.json"), nullptr);
    ASSERT_NE(e.templates.Find("templates/bot.json"), nullptr);

    GameObject* level = e.scene.Spawn(*e.templates.Find("levels/a.json"));
    ASSERT_NE(level, nullptr);
    GameObject* b1 = Child(level, "B1");
    GameObject* b2 = Child(level, "B2");
    ASSERT_NE(b1, nullptr);
    ASSERT_NE(b2, nullptr);

    auto* lm = level->GetComponent<TestMover>();
    ASSERT_NE(lm, nullptr);
    // "#level" is the id of the root that carries this mover, so the anchor is the level object
    // itself.
    EXPECT_EQ(lm->anchor.get(), level);
    EXPECT_EQ(lm->target.get(), b1);
    // The reference is the library's own template, not another object with equal contents.
    EXPECT_EQ(lm->spawn.get(), e.templates.Find("templates/gun.json"));
    ASSERT_EQ(lm->waypoints.size(), 2u);
    // The second waypoint is "B2/Hat", which reaches a child that only bot.json declares, so paths
    // can lead into a placed template.
    EXPECT_EQ(lm->waypoints[1].get(), Child(level, "B2/Hat"));
    EXPECT_FLOAT_EQ(lm->speed, 1.5f);  // declared default
    // A reference needing a TestBase accepts a type derived from it.
    EXPECT_EQ(lm->buddy.get(), Child(level, "Based")->GetComponent<TestDerived>());
    EXPECT_EQ(lm->buddy->power, 5);

    // The tag comes from bot.json, while the position and the inactive flag of B2 come from the
    // places in the level file.
    EXPECT_EQ(b1->tag, "Enemy");
    EXPECT_EQ(b1->transform().localPosition(), Vec3(1, 2, 3));
    EXPECT_TRUE(b1->activeSelf());
    EXPECT_FALSE(b2->activeSelf());

    // The first override entry merges into the template's mover; its value resolves inside B1.
    auto movers = b1->GetComponents<TestMover>();
    // One mover from the template plus two entries in B1: the first entry merges and the second is
    // appended, giving 2 rather than 3.
    ASSERT_EQ(movers.size(), 2u);
    // The override names only target, so count 1, anchor "." and buddy "Gun" stay from the
    // template while target changes from "Gun" to "Hat".
    EXPECT_EQ(movers[0]->count, 1);
    EXPECT_EQ(movers[0]->target.get(), Child(b1, "Hat"));
    EXPECT_EQ(movers[0]->anchor.get(), b1);
    EXPECT_EQ(movers[0]->buddy.get(), Child(b1, "Gun")->GetComponent<TestBase>());
    // The second has no counterpart in the template, so it is added, in the same scope.
    EXPECT_EQ(movers[1]->count, 7);
    EXPECT_EQ(movers[1]->anchor.get(), Child(b1, "Gun"));

    // B2 is the template unchanged, resolving inside itself rather than inside B1.
    auto* m2 = b2->GetComponent<TestMover>();
    EXPECT_EQ(m2->target.get(), Child(b2, "Gun"));
    EXPECT_EQ(m2->anchor.get(), b2);
    EXPECT_EQ(b2->GetComponents<TestMover>().size(), 1u);

    // Children merge by name; unknown names are added.
    GameObject* gun1 = Child(b1, "Gun");
    // B1's "Gun" matches the placed gun by name, so layer and power land on it: power goes from 3
    // to 9 here and stays 3 in B2.
    EXPECT_EQ(gun1->layer, 4);
    EXPECT_EQ(gun1->GetComponent<TestBase>()->power, 9);
    EXPECT_EQ(Child(b2, "Gun")->GetComponent<TestBase>()->power, 3);
    EXPECT_NE(Child(b1, "Extra"), nullptr);
    EXPECT_EQ(Child(b2, "Extra"), nullptr);
    EXPECT_NE(Child(b1, "Hat"), nullptr);

    // A template placed inside a placed template resolves inside its own root.
    auto* gm = gun1->GetComponent<TestMover>();
    EXPECT_EQ(gm->anchor.get(), gun1);
    EXPECT_EQ(gm->target.get(), Child(gun1, "Barrel"));
}

// World's anchor is "Player", a sibling root, so in a scene file a path begins with the name of a
// root and not below the object that holds the reference.
TEST_F(ContentLoaderTest, SceneRootsAreAtTheirNames) {
    Write(GoodFolder());
    Engine e;
    ASSERT_TRUE(Load(e.templates)) << ErrorList();
    // The roots come back in file order: World at 0 and Player at 1.
    auto roots = e.scene.SpawnAll(*e.templates.Find("scene.json"));
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(roots[0]->GetComponent<TestMover>()->anchor.get(), roots[1]);
    EXPECT_EQ(roots[1]->name, "Player");
    // The placed bot was renamed to Player, yet its "Gun" still resolves from its own root.
    EXPECT_EQ(roots[1]->GetComponent<TestMover>()->target.get(), Child(roots[1], "Gun"));
}

TEST_F(ContentLoaderTest, InheritanceMergesTheBaseFile) {
    // A chain of three files: top inherits mid, which inherits base. Each changes a little, so the
    // result shows which file supplied each value.
    Write({
        {"templates/base.json", R"({
            "name": "Base", "tag": "Enemy", "scale": [2, 2, 2],
            "components": [{"type": "TestMover", "count": 1, "speed": 2, "anchor": "Eye"}],
            "children": [{"name": "Eye", "layer": 1}, {"name": "Leg"}]})"},
        {"templates/mid.json", R"({
            "inherits": "templates/base.json", "name": "Mid",
            "components": [{"type": "TestMover", "speed": 3}],
            "children": [{"name": "Eye", "layer": 4}, {"name": "Tail"}]})"},
        {"templates/top.json", R"({"inherits": "templates/mid.json", "tag": "Boss"})"},
    });
    Engine e;
    ASSERT_TRUE(Load(e.templates)) << ErrorList();

    // The merged description is checked before anything spawns, which separates merging from
    // reference resolution. The name comes from mid, the tag from top and the scale from base.
    const ObjectDesc& top = e.templates.Find("templates/top.json")->root();
    EXPECT_EQ(top.name, "Mid");
    EXPECT_EQ(top.tag, "Boss");
    EXPECT_EQ(top.scale, Vec3(2));
    ASSERT_EQ(top.components.size(), 1u);
    // The two TestMover entries merged field by field: count 1 and anchor "Eye" come from base,
    // and speed 2 was replaced by mid's 3.
    EXPECT_EQ(top.components[0].fields.get(),
              (nlohmann::ordered_json{{"count", 1}, {"speed", 3}, {"anchor", "Eye"}}));
    // Inheriting, unlike placing a template, keeps the component in the root's own scope, so "Eye"
    // is looked up from the merged root.
    EXPECT_EQ(top.components[0].scope, "");
    // Base has Eye and Leg, mid has Eye and Tail. Eye merges in place with layer 4, Leg is kept
    // and Tail goes to the end, so 2 + 2 - 1 = 3.
    ASSERT_EQ(top.children.size(), 3u);
    EXPECT_EQ(top.children[0].name, "Eye");
    EXPECT_EQ(top.children[0].layer, 4);
    EXPECT_EQ(top.children[1].name, "Leg");
    EXPECT_EQ(top.children[2].name, "Tail");

    // The base file itself is unchanged.
    const ObjectDesc& base = e.templates.Find("templates/base.json")->root();
    // Mid's speed of 3 must not leak back into the base template, which can be spawned or
    // inherited by others.
    EXPECT_EQ(base.components[0].fields.get()["speed"], 2);
    EXPECT_EQ(base.children.size(), 2u);

    GameObject* spawned = e.scene.Spawn(*e.templates.Find("templates/top.json"));
    EXPECT_EQ(spawned->GetComponent<TestMover>()->anchor.get(), Child(spawned, "Eye"));
}

// One broken folder and the single error it must give. The name becomes part of the test name, so
// it must be unique and made of letters, digits or underscores.
struct PlantedError {
    const char* name;
    Files files;  // written over GoodFolder()
    // Where the problem was written, which need not be the file that brings it out: an id clash in
    // a level is reported in the template that holds the id.
    const char* file;
    // Slash-separated keys and indices down to the value, as in /children/1/id. Empty when the
    // problem concerns the file as a whole.
    const char* path;
    // Only a part of the message is compared, so the rest of the wording may change freely.
    const char* fragment;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PlantedError. Without it a failing case would be shown as raw bytes.
void PrintTo(const PlantedError& e, std::ostream* os) {
    *os << e.name;
}

class ContentLoaderErrorTest : public ContentLoaderTest,
                               public ::testing::WithParamInterface<PlantedError> {};

// The count matters as much as the text: one mistake must give one error, with no follow-on
// reports and no repeats from the places that use the broken file.
TEST_P(ContentLoaderErrorTest, IsReportedOnceWhereItWasWritten) {
    Files files = GoodFolder();
    for (const auto& [k, v] : GetParam().files) {
        // A planted folder such as "scene.json/" needs the good file of the same name removed
        // first, because Write cannot create a folder where a file already stands.
        if (k.back() == '/')
            files.erase(k.substr(0, k.size() - 1));
        // Replaces the good file if the path is taken and adds a new one otherwise.
        files[k] = v;
    }
    Write(files);
    TemplateLibrary lib;
    EXPECT_FALSE(Load(lib));
    ASSERT_EQ(errors_.size(), 1u) << ErrorList();
    EXPECT_EQ(errors_[0].file, GetParam().file);
    EXPECT_EQ(errors_[0].path, GetParam().path);
    EXPECT_NE(errors_[0].message.find(GetParam().fragment), std::string::npos) << ErrorList();
}

// A level with one mover, a child without a TestBase and a child with a TestDerived. The fields
// put in must include a valid anchor unless the case is about anchor, or a second error would
// appear.
const char* const kLevelWithMover = R"({"name": "L", "components": [{"type": "TestMover", %s}],
    "children": [{"name": "Plain"}, {"name": "Based", "components": [{"type": "TestDerived"}]}]})";

// Swaps the two characters of the placeholder for the given text. With "count": 1 the component
// becomes {"type": "TestMover", "count": 1}, which leaves out the required anchor.
std::string LevelWithMover(const std::string& fields) {
    std::string s = kLevelWithMover;
    return s.replace(s.find("%s"), 2, fields);
}

INSTANTIATE_TEST_SUITE_P(
    Planted, ContentLoaderErrorTest,
    ::testing::Values(
        PlantedError{"SyntaxError",
                     {{"levels/b.json", "{\n  \"name\": \"B\",\n  oops\n}"}},
                     "levels/b.json",
                     "",
                     "line 3, column 3"},
        PlantedError{"DuplicateKey",
                     {{"levels/b.json",
                       R"({"name": "B", "children": [{"name": "A", "position": [1, 2, 3]},
                           {"name": "C", "components": [{"type": "TestBase"},
                               {"type": "TestBase", "power": 1, "power": 2}]}]})"}},
                     "levels/b.json",
                     "/children/1/components/1/power",
                     "duplicate key"},
        PlantedError{"UnreadableFile", {{"scene.json/", ""}}, "scene.json", "", "cannot read"},
        PlantedError{"TemplateNotAnObject",
                     {{"templates/t.json", "[1, 2]"}},
                     "templates/t.json",
                     "",
                     "one object"},
        PlantedError{"SceneWithoutObjects",
                     {{"scene.json", R"({"objects": {}})"}},
                     "scene.json",
                     "/objects",
                     "array"},
        PlantedError{"UnknownObjectKey",
                     {{"levels/b.json", R"({"name": "B", "colour": 1})"}},
                     "levels/b.json",
                     "/colour",
                     "unknown key"},
        PlantedError{"MissingName",
                     {{"levels/b.json", R"({"name": "B", "children": [{}]})"}},
                     "levels/b.json",
                     "/children/0",
                     "name"},
        PlantedError{"WrongKeyType",
                     {{"levels/b.json", R"({"name": "B", "layer": "top"})"}},
                     "levels/b.json",
                     "/layer",
                     "integer"},
        PlantedError{"ShortPosition",
                     {{"levels/b.json", R"({"name": "B", "position": [1, 2]})"}},
                     "levels/b.json",
                     "/position",
                     "[x, y, z]"},
        PlantedError{"UnknownComponentType",
                     {{"levels/b.json", R"({"name": "B", "components": [{"type": "Nope"}]})"}},
                     "levels/b.json",
                     "/components/0/type",
                     "unknown component type \"Nope\""},
        PlantedError{"ComponentWithoutType",
                     {{"levels/b.json", R"({"name": "B", "components": [{"count": 1}]})"}},
                     "levels/b.json",
                     "/components/0",
                     "\"type\""},
        PlantedError{"UnknownField",
                     {{"levels/b.json", LevelWithMover(R"("anchor": ".", "cnt": 1)")}},
                     "levels/b.json",
                     "/components/0/cnt",
                     "unknown field \"cnt\" of TestMover"},
        PlantedError{"StateField",
                     {{"levels/b.json", LevelWithMover(R"("anchor": ".", "hits": 1)")}},
                     "levels/b.json",
                     "/components/0/hits",
                     "is runtime state, not set from data"},
        PlantedError{"FieldCheckFails",
                     {{"levels/b.json", LevelWithMover(R"("anchor": ".", "count": "many")")}},
                     "levels/b.json",
                     "/components/0/count",
                     "integer"},
        PlantedError{"RequiredMissing",
                     {{"levels/b.json", LevelWithMover(R"("count": 1)")}},
                     "levels/b.json",
                     "/components/0/anchor",
                     "required"},
        PlantedError{"RequiredEmpty",
                     {{"levels/b.json", LevelWithMover(R"("anchor": "")")}},
                     "levels/b.json",
                     "/components/0/anchor",
                     "required"},
        PlantedError{"DanglingPath",
                     {{"levels/b.json", LevelWithMover(R"("anchor": ".", "target": "Plain/X")")}},
                     "levels/b.json",
                     "/components/0/target",
                     "\"Plain/X\" does not resolve"},
        PlantedError{"DanglingId",
                     {{"levels/b.json", LevelWithMover(R"("anchor": "#ghost")")}},
                     "levels/b.json",
                     "/components/0/anchor",
                     "no object has id \"ghost\""},
        PlantedError{
            "DanglingListElement",
            {{"levels/b.json", LevelWithMover(R"("anchor": ".", "waypoints": ["Plain", "Gone"])")}},
            "levels/b.json",
            "/components/0/waypoints/1",
            "\"Gone\" does not resolve"},
        PlantedError{"TargetLacksComponent",
                     {{"levels/b.json", LevelWithMover(R"("anchor": ".", "buddy": "Plain")")}},
                     "levels/b.json",
                     "/components/0/buddy",
                     "TestBase"},
        PlantedError{
            "TemplateRefMissing",
            {{"levels/b.json", LevelWithMover(R"("anchor": ".", "spawn": "templates/none.json")")}},
            "levels/b.json",
            "/components/0/spawn",
            "templates/none.json"},
        PlantedError{
            "TemplateRefWrongRoot",
            {{"levels/b.json", LevelWithMover(R"("anchor": ".", "spawn": "templates/bot.json")")}},
            "levels/b.json",
            "/components/0/spawn",
            "needs a TestBase component"},
        PlantedError{"DuplicateId",
                     {{"levels/b.json",
                       R"({"name": "B", "children": [{"name": "X", "id": "x"},
                                                     {"name": "Y", "id": "x"}]})"}},
                     "levels/b.json",
                     "/children/1/id",
                     "duplicate id \"x\""},
        // Only placing the template twice makes the id clash; it was written in the template.
        PlantedError{"IdClashFromTwoPlacements",
                     {{"templates/boss.json", R"({"name": "Boss", "id": "boss"})"},
                      {"levels/b.json",
                       R"({"name": "B", "children": [{"instance": "templates/boss.json"},
                           {"instance": "templates/boss.json", "name": "Boss2"}]})"}},
                     "templates/boss.json",
                     "/id",
                     "placed more than once in levels/b.json"},
        // An override resolves in the placed template, so the level's own object is not found.
        PlantedError{"OverrideResolvesInInstance",
                     {{"levels/b.json",
                       R"({"name": "B", "children": [{"name": "Outside"},
                           {"instance": "templates/bot.json",
                            "components": [{"type": "TestMover", "target": "Outside"}]}]})"}},
                     "levels/b.json",
                     "/children/1/components/0/target",
                     "does not resolve"},
        // The gun is placed in every bot, the bots in the level and the scene: still one report.
        PlantedError{"ErrorInPlacedTemplate",
                     {{"templates/gun.json",
                       R"({"name": "Gun", "components": [{"type": "TestBase"},
                           {"type": "TestMover", "anchor": ".", "target": "Nope"}]})"}},
                     "templates/gun.json",
                     "/components/1/target",
                     "\"Nope\" does not resolve"},
        PlantedError{"MissingInstance",
                     {{"levels/b.json",
                       R"({"name": "B", "children": [{"instance": "templates/no.json"}]})"}},
                     "levels/b.json",
                     "/children/0/instance",
                     "no template file"},
        PlantedError{"InstanceCycle",
                     {{"templates/p.json",
                       R"({"name": "P", "children": [{"instance": "templates/q.json"}]})"},
                      {"templates/q.json",
                       R"({"name": "Q", "children": [{"instance": "templates/p.json"}]})"}},
                     "templates/q.json",
                     "/children/0/instance",
                     "templates/p.json -> templates/q.json -> templates/p.json"},
        PlantedError{"InheritsItself",
                     {{"templates/self.json", R"({"inherits": "templates/self.json"})"}},
                     "templates/self.json",
                     "/inherits",
                     "cycle"},
        PlantedError{"InheritsBelowRoot",
                     {{"levels/b.json",
                       R"({"name": "B", "children": [{"name": "C",
                           "inherits": "templates/gun.json"}]})"}},
                     "levels/b.json",
                     "/children/0/inherits",
                     "only allowed on the root"},
        PlantedError{"AmbiguousPath",
                     {{"levels/b.json",
                       R"({"name": "B", "components": [{"type": "TestMover", "anchor": "T"}],
                           "children": [{"name": "T"}, {"name": "T"}]})"}},
                     "levels/b.json",
                     "/components/0/anchor",
                     "ambiguous"}),
    [](const ::testing::TestParamInfo<PlantedError>& info) { return info.param.name; });

// Loading goes on past a bad value and a bad file to gather all problems, but the library is
// changed only if there are none.
TEST_F(ContentLoaderTest, CollectsEveryProblemAndLoadsNothing) {
    Files files = GoodFolder();
    // Mixes problems of shape, such as a fractional layer, with references that can only be
    // checked against a whole tree.
    files["levels/b.json"] = R"({"name": "B", "layer": 1.5, "colour": 1,
        "components": [{"type": "TestMover", "anchor": "Nowhere", "hits": 2}, {"type": "Nope"}],
        "children": [{"name": "C", "components": [{"type": "TestMover"}]}]})";
    files["templates/broken.json"] = "{";
    Write(files);

    TemplateLibrary lib;
    // Uses the path of a good file in the folder. If loading added anything despite the errors,
    // this empty template would be replaced or joined by others.
    auto sentinel = std::make_unique<Template>();
    sentinel->path = "levels/a.json";
    // The library takes ownership, so sentinel is null from here on.
    lib.Add(std::move(sentinel));

    EXPECT_FALSE(Load(lib));
    std::vector<std::string> got;
    for (const auto& e : errors_)
        got.push_back(e.file + " " + e.path);
    // The order is part of the check. Within levels/b.json the unknown keys, fields and types come
    // first, and the anchor problems follow, although components/0/anchor is written before hits.
    // A syntax error has no path, which leaves the trailing space after broken.json.
    EXPECT_EQ(got, (std::vector<std::string>{
                       "levels/b.json /layer",
                       "levels/b.json /colour",
                       "levels/b.json /components/0/hits",
                       "levels/b.json /components/1/type",
                       "levels/b.json /components/0/anchor",
                       "levels/b.json /children/0/components/0/anchor",
                       "templates/broken.json ",
                   }))
        << ErrorList();
    // The library keeps what it had: the good files of the folder were not added either.
    ASSERT_EQ(lib.all().size(), 1u);
    // The levels/a.json on disk has a root object, so empty roots prove that this is still the
    // sentinel.
    EXPECT_TRUE(lib.Find("levels/a.json")->roots.empty());
}

TEST_F(ContentLoaderTest, HostileJsonIsReportedNotCrashedOn) {
    // Every key of every object holds a value of the wrong kind somewhere below.
    Write({{"levels/x.json", R"({
        "name": ["x"], "tag": 1, "layer": 1e300, "active": "yes", "id": "", "position": "here",
        "rotation": [1, 2, "3"], "scale": [1e300, 1, 1], "instance": 5, "inherits": {},
        "components": [1, null, "TestMover", [], {"type": null}, {"type": "TestMover",
            "count": 99999999999999, "speed": "fast", "offset": {}, "label": 1, "target": 1,
            "anchor": {}, "waypoints": [1, null, {}], "spawn": 1, "buddy": [], "hits": null}],
        "children": [1, null, "x", [], {"children": {"a": 1}}, {"name": "a/b"},
                     {"instance": "", "components": {}}]})"},
           {"templates/y.json", "null"},
           {"templates/z.json", R"({"inherits": "levels/x.json", "components": [{}]})"},
           {"scene.json", R"({"objects": [1, {"name": "S", "inherits": 1}], "extra": []})"}});
    TemplateLibrary lib;
    // No good file is in this folder, so the library must stay empty as well.
    EXPECT_FALSE(Load(lib));
    EXPECT_TRUE(lib.all().empty());
    // A lower bound instead of a full list: the walk must carry on after wrong values and not stop
    // at the first one in each file.
    ASSERT_GT(errors_.size(), 20u) << ErrorList();
    for (const auto& e : errors_) {
        // Each report must name a file that was written. This matters most for z.json, which
        // inherits a file that is itself broken.
        EXPECT_TRUE(e.file == "levels/x.json" || e.file == "templates/y.json" ||
                    e.file == "templates/z.json" || e.file == "scene.json")
            << e.ToString();
        EXPECT_FALSE(e.message.empty()) << e.ToString();
    }
}

// A file that is no JSON file of ours is refused before it is read whole or walked: one that
// blocks the reader, one too large to be a level, one nested deeper than the code that walks it
// can follow, whether in its objects or in a field's value.
TEST_F(ContentLoaderTest, AFileNoLoaderCouldTakeIsRefusedWithItsReason) {
    // Repeats open and then close depth times: nested("[", "]", 2) gives "[[]]".
    auto nested = [](const std::string& open, const std::string& close, size_t depth) {
        std::string text;
        for (size_t i = 0; i < depth; ++i)
            text += open;
        for (size_t i = 0; i < depth; ++i)
            text += close;
        return text;
    };
    // Each case makes its file with a function, since a FIFO or a file grown to a given size
    // cannot be given as text to Write.
    struct Case {
        const char* name;
        std::function<void(const fs::path& file)> make;  // levels/c.json
        const char* message;
    };
    // The lambdas that capture by reference use nested, which lives in the same test body and so
    // outlasts them.
    const Case cases[] = {
        {"Fifo", [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
         "cannot read file: not a regular file: a FIFO"},
        {"LargerThanAnyLevel",
         [](const fs::path& file) {
             // The stream closes at the end of this statement, so the resize that follows acts on
             // a finished file.
             std::ofstream(file) << R"({"name": "C"})";
             // 4u << 20 is 4194304 bytes, so this is one byte over the limit. The file is padded
             // with zero bytes, and the error must speak of size, not of what the text contains.
             fs::resize_file(file, (4u << 20) + 1);
         },
         "cannot read file: larger than 4 MiB"},
        {"FieldNestedDeep",
         [&](const fs::path& file) {
             // The nesting sits in the value of label, a string field. The depth must be what is
             // reported, not the wrong type of the value.
             std::ofstream(file) << R"({"name": "C", "components": [{"type": "TestMover", )"
                                    R"("anchor": ".", "label": )"
                                 << nested("[", "]", 100000) << "}]}";
         },
         "arrays and objects nested more than 256 levels deep"},
        {"ObjectsNestedDeep",
         [&](const fs::path& file) {
             // Each repeat opens an object and an array, so 100000 repeats nest 200000 levels and
             // the limit of 256 is already passed at the 129th.
             std::ofstream(file) << nested(R"({"name": "C", "children": [)", "]}", 100000);
         },
         "arrays and objects nested more than 256 levels deep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each round from nothing. A FIFO left by the first case would block the next one,
        // because opening a FIFO for writing waits for a reader.
        fs::remove_all(dir_);
        Write(GoodFolder());
        c.make(dir_ / "levels/c.json");
        if (std::string(c.name) == "Fifo" && !fs::is_fifo(dir_ / "levels/c.json"))
            continue;  // this file system makes no FIFOs (the WebAssembly build's under node)
        errors_.clear();
        TemplateLibrary lib;
        EXPECT_FALSE(Load(lib));
        // The rest of the folder is good, so the refused file alone accounts for the single error.
        ASSERT_EQ(errors_.size(), 1u) << ErrorList();
        EXPECT_EQ(errors_[0].file, "levels/c.json");
        EXPECT_NE(errors_[0].message.find(c.message), std::string::npos) << ErrorList();
    }
}

// Pins the printed form: file, path and message on one line per problem, in the order of the keys
// in the file, then a summary line.
TEST_F(ContentLoaderTest, ValidateFolderPrintsEveryProblemAndReturnsTwo) {
    Files files = GoodFolder();
    files["levels/b.json"] = R"({"name": "B", "colour": 1, "layer": "x"})";
    Write(files);
    std::ostringstream out;
    // The 2 is a status and not the number of problems; a folder that does not exist returns it as
    // well.
    EXPECT_EQ(ValidateFolder(dir_.string(), out), 2);
    EXPECT_EQ(out.str(),
              "levels/b.json: /colour: unknown key \"colour\"\n"
              "levels/b.json: /layer: expected an integer\n"
              "2 problems in " +
                  dir_.string() + "\n");
}

TEST_F(ContentLoaderTest, ValidateFolderReportsOkForAGoodFolder) {
    Write(GoodFolder());
    std::ostringstream out;
    EXPECT_EQ(ValidateFolder(dir_.string(), out), 0);
    // The scene is listed by name while templates and levels are counted: gun.json and bot.json
    // make 2 templates, and a.json alone gives the singular "1 level".
    EXPECT_EQ(out.str(), "ok: " + dir_.string() + ": scene.json, 2 templates, 1 level\n");

    std::ostringstream missing;
    // This folder is never created, so the result must be a message rather than an empty but valid
    // folder.
    EXPECT_EQ(ValidateFolder((dir_ / "nowhere").string(), missing), 2);
    EXPECT_NE(missing.str().find("not found"), std::string::npos);
}

// A reference names the object at its path whether its parent holds a few children or many
// (many are found by name): the one with a TestBase among like-named siblings, never one whose
// name only begins the path, and two at one path are ambiguous.
TEST_F(ContentLoaderTest, PathsUnderAFewOrManyChildrenResolveAlike) {
    struct Case {
        const char* name;
        const char* buddy;     // the reference, below the level's root
        const char* fragment;  // of the one error, "" for none
    };
    // Bot 2 and its Hat are the only objects with a TestBase. "Crowd/Bot" is merely the start of
    // several names, and "Crowd/Bot 1" exists but lacks the component, so the two must fail with
    // different messages.
    const Case cases[] = {
        {"Found", "Crowd/Bot 2", ""},
        {"FoundBelow", "Crowd/Bot 2/Hat", ""},
        {"NamePrefixIsNoMatch", "Crowd/Bot", "no object at that path"},
        {"PathPastTheEnd", "Crowd/Bot 2/Hat/Brim", "no object at that path"},
        {"WrongSibling", "Crowd/Bot 1", "TestBase"},
        {"TwoAtOnePath", "Crowd/Twin", "ambiguous"},
    };
    // With the two Twins the crowd holds 5 or 42 children, enough to go through both ways of
    // looking up a child. Results must not depend on which is used.
    for (const int children : {3, 40}) {
        std::string crowd = R"({"name": "Twin"}, {"name": "Twin"})";
        // Numbering starts at 0, so at least 3 bots are needed for Bot 2 to exist.
        for (int i = 0; i < children; ++i)
            crowd += ", {\"name\": \"Bot " + std::to_string(i) + "\"" +
                     (i == 2 ? R"(, "components": [{"type": "TestBase"}],
                                   "children": [{"name": "Hat",
                                     "components": [{"type": "TestBase"}]}])"
                             : "") +
                     "}";
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " among " + std::to_string(children));
            fs::remove_all(dir_);
            errors_.clear();
            // This single level is the whole folder; a scene.json is not needed for a load to
            // succeed.
            Write({{"levels/a.json",
                    R"({"name": "L", "components": [{"type": "TestMover", "anchor": ".",
                        "buddy": ")" +
                        std::string(c.buddy) +
                        R"("}], "children": [{"name": "Crowd", "children": [)" + crowd + "]}]}"}});
            TemplateLibrary lib;
            const bool loaded = Load(lib);
            // An empty fragment marks a reference that must resolve, so there is no error to look
            // at.
            if (*c.fragment == 0) {
                EXPECT_TRUE(loaded) << ErrorList();
                continue;
            }
            EXPECT_FALSE(loaded);
            ASSERT_EQ(errors_.size(), 1u) << ErrorList();
            EXPECT_EQ(errors_[0].path, "/components/0/buddy");
            EXPECT_NE(errors_[0].message.find(c.fragment), std::string::npos) << ErrorList();
        }
    }
}

// The game's start names the levels and reads each when first played; what it reads must be the
// very tree the whole folder's load makes, and only after the ask.
bool SameDesc(const ObjectDesc& a, const ObjectDesc& b, std::string& where) {
    // Records the first difference and returns false in one step. The callers further up pass the
    // result on without touching where, so it names the innermost object that differs.
    const auto differ = [&](const char* what) {
        where = a.name + ": " + what;
        return false;
    };
    if (a.name != b.name || a.tag != b.tag || a.id != b.id || a.layer != b.layer ||
        a.active != b.active)
        return differ("name, tag, id, layer or active");
    if (a.position != b.position || a.rotation != b.rotation || a.scale != b.scale)
        return differ("pose");
    // Must come before the loops, which index b with the sizes of a.
    if (a.components.size() != b.components.size() || a.children.size() != b.children.size())
        return differ("counts");
    // Compared by position, so the same components in another order count as a difference.
    for (size_t i = 0; i < a.components.size(); ++i)
        if (a.components[i].type != b.components[i].type ||
            a.components[i].scope != b.components[i].scope ||
            a.components[i].fields.get() != b.components[i].fields.get())
            return differ("a component");
    for (size_t i = 0; i < a.children.size(); ++i)
        if (!SameDesc(a.children[i], b.children[i], where))
            return false;
    return true;
}

// Runs on the real asset folder instead of written files, so it covers the content that is
// actually shipped with these tests.
TEST(ContentLoaderPlayTest, ALevelReadWhenFirstPlayedIsTheTreeOfTheWholeLoad) {
    std::vector<DataError> errors;
    TemplateLibrary whole, play;
    ASSERT_TRUE(ContentLoader().LoadAll(CROWDFORGE_TEST_ASSETS, whole, errors));
    // Gets the same folder as an AssetFolder, which is the source that levels are read from later
    // on.
    ASSERT_TRUE(ContentLoader().LoadForPlay(
        std::make_shared<AssetFolder>(std::vector<std::string>{CROWDFORGE_TEST_ASSETS}), play,
        errors));
    ASSERT_EQ(whole.all().size(), play.all().size());
    int levels = 0;
    for (const auto& [path, t] : whole.all()) {
        SCOPED_TRACE(path);
        const Template* p = play.Find(path);
        ASSERT_NE(p, nullptr);
        // rfind with position 0 can match only at the start, so this tests for the prefix without
        // searching the rest of the path.
        const bool level = path.rfind("levels/", 0) == 0;
        // Levels are known by path but have no roots yet, while templates and the scene are
        // already read. This has to be checked before Ready is called.
        EXPECT_EQ(p->unread, level);
        EXPECT_EQ(p->roots.empty(), level);
        std::string why;
        // Reads the level into the very template that p points to, so p stays valid and shows the
        // roots afterwards. For templates already read it simply succeeds.
        ASSERT_TRUE(play.Ready(*p, &why)) << why;
        // Asking again must also succeed, and the reason argument may be left out.
        ASSERT_TRUE(play.Ready(*p)) << "asked again";
        // An ASSERT, because the loop below indexes both lists up to this size.
        ASSERT_EQ(p->roots.size(), t->roots.size());
        for (size_t i = 0; i < t->roots.size(); ++i) {
            std::string where;
            EXPECT_TRUE(SameDesc(t->roots[i], p->roots[i], where)) << where;
        }
        // The bool adds 1 for a level and 0 for anything else.
        levels += level;
    }
    // Keeps the test from passing on an almost empty asset folder, where the loop would have
    // compared next to nothing.
    EXPECT_GT(levels, 30);
}

// A library with templates added unread and nowhere to read them from says so.
TEST(ContentLoaderPlayTest, AnUnreadTemplateWithoutASourceIsNotReady) {
    TemplateLibrary lib;
    auto t = std::make_unique<Template>();
    t->path = "levels/a.json";
    t->unread = true;
    // Add takes the pointer, so t is null afterwards and the returned reference is the way to
    // reach the stored template.
    const Template& added = lib.Add(std::move(t));
    std::string why;
    EXPECT_FALSE(lib.Ready(added, &why));
    // The reason names the template, so a caller can tell which one could not be read.
    EXPECT_NE(why.find("levels/a.json"), std::string::npos);
    // A failed Ready leaves the template without roots rather than partly filled.
    EXPECT_TRUE(added.roots.empty());
}

}  // namespace

}  // namespace cf
