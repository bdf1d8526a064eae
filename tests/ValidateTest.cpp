// `crowdforge validate` on the shipped assets with one fault planted: each must be reported in
// the file and at the value where it was written, and must keep the folder from loading.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>

#include "AssetFolders.h"
#include "TestSupport.h"
#include "content/ContentLoader.h"

namespace cf {
namespace {

using Json = nlohmann::ordered_json;

// The pointer of the first component of that type in the tree, depth first.
std::optional<std::string> FindComponent(const Json& o, const std::string& type,
                                         const std::string& at = "") {
    // Searches an object's own components first, then "objects", then "children", so the first hit
    // is not always the first in the file's text. at grows by one step a level: a hit in the
    // second child's first component comes back as "/children/1/components/0". Anything that is
    // not an object ends its branch with no result.
    if (o.is_object()) {
        if (o.contains("components"))
            for (size_t i = 0; i < o["components"].size(); ++i)
                if (o["components"][i].value("type", "") == type)
                    return at + "/components/" + std::to_string(i);
        if (o.contains("objects"))
            for (size_t i = 0; i < o["objects"].size(); ++i)
                if (auto p =
                        FindComponent(o["objects"][i], type, at + "/objects/" + std::to_string(i)))
                    return p;
        if (o.contains("children"))
            for (size_t i = 0; i < o["children"].size(); ++i)
                if (auto p = FindComponent(o["children"][i], type,
                                           at + "/children/" + std::to_string(i)))
                    return p;
    }
    // Kept apart from an empty string, which as a JSON Pointer would mean the whole document.
    return std::nullopt;
}

// One row of the tables below. file, component and field say where PlantFault changes the copied
// assets; at and message say what the report must contain. Rows are filled by position, so a new
// member belongs at the end with a default, as wholeFile has, or every row shifts. Faults and
// warnings share this type, but the warning test does not read wholeFile.
struct Fault {
    const char* name;
    const char* file;       // the file the fault is planted in
    const char* component;  // the first component of this type in it
    const char* field;      // and this field of it
    // Gets the field's value by reference inside the parsed file, so it can replace the whole
    // value or change one entry deep within it.
    std::function<void(Json&)> plant;
    const char* at;                   // pointer below the field where it is reported, e.g. "/1"
    const char* message;              // the reason, or its start
    const char* wholeFile = nullptr;  // reported for this file as a whole instead
};

// Googletest finds this by argument type, so it must stay in the namespace of Fault. Without it a
// failing row would be printed as raw bytes.
void PrintTo(const Fault& f, std::ostream* os) {
    *os << f.name;
}

// Builds the path the way the assets write it, relative to their root: "fighter_0" becomes
// "templates/bots/fighter_0.json".
std::string Bot(const std::string& name) {
    return "templates/bots/" + name + ".json";
}

// Copies the game's assets into dir with the fault planted; the field's JSON Pointer, or empty
// when the component is not in the file.
std::string PlantFault(const Fault& f, const test::TempDir& dir) {
    // Works on a full copy, because a fault in one file can be reported through others that refer
    // to it, and the shipped folder must stay as it is for the next row.
    std::filesystem::copy(CROWDFORGE_TEST_ASSETS, dir.str(),
                          std::filesystem::copy_options::recursive);
    Json j = Json::parse(test::ReadFile(dir / f.file));
    const auto component = FindComponent(j, f.component);
    // An empty result cannot be mistaken for a real pointer, which ends in "/" and the field's
    // name. The file is left as copied in this case, and the callers stop at their assertion
    // instead of validating a folder with no fault in it.
    if (!component)
        return "";
    const std::string fieldPointer = *component + "/" + f.field;
    // Indexing by pointer adds a missing last member as null, so a plant that assigns a value also
    // works on a field the file leaves to its default. One that indexes or erases entries needs
    // the field to be there already.
    f.plant(j[Json::json_pointer(fieldPointer)]);
    test::WriteFile(dir / f.file, j.dump(2));
    return fieldPointer;
}

// Holds no state: each row copies the assets into a folder of its own, so rows can run in any
// order or alone.
class ValidateFaultTest : public ::testing::TestWithParam<Fault> {};

TEST_P(ValidateFaultTest, IsReportedWithFileAndPath) {
    const Fault& f = GetParam();
    test::TempDir dir;
    const std::string fieldPointer = PlantFault(f, dir);
    ASSERT_FALSE(fieldPointer.empty()) << f.component << " in " << f.file;

    std::ostringstream out;
    // 2 is the result for a folder with at least one error; a folder with warnings alone gives 0.
    EXPECT_EQ(ValidateFolder(dir.str(), out), 2);
    // The row "GridTooLarge" expects the file name, the pointer of the first GridSetting followed
    // by "/gridX", and then the reason. A row with wholeFile expects no pointer:
    // "TrackEndCallsNothing" changes the runner rig, but the report names the level.
    const std::string expected =
        f.wholeFile ? std::string(f.wholeFile) + ": " + f.message
                    : std::string(f.file) + ": " + fieldPointer + f.at + ": " + f.message;
    // A search within the output, so other lines may stand around the expected one and a row may
    // give just the start of a reason.
    EXPECT_NE(out.str().find(expected), std::string::npos)
        << "expected a line starting " << expected << "\ngot:\n"
        << out.str();
}

// Several rows depend on the size or order of the shipped lists. An entry added with push_back is
// reported at the list's old length: "/11" for AllBots, "/22" for the clips, "/2" for the
// fireworks. Adding a bot or a clip to the assets therefore means changing the row. Rows that swap
// or edit an entry by number, such as clip 5 or animation state 8, rely on what stands there in
// the same way.
INSTANTIATE_TEST_SUITE_P(
    ShippedAssets, ValidateFaultTest,
    ::testing::Values(
        Fault{"ChainOutOfStep", "scene.json", "GameManager", "charactersFighterLvlUp",
              [](Json& v) { std::swap(v[1], v[2]); }, "/1",
              "entry 1 of the chain must have merge level 1, but "
              "\"templates/bots/fighter_2.json\" has merge level 2"},
        Fault{"ChainOfTheWrongKind", "scene.json", "GameManager", "charactersShooterLvlUp",
              [](Json& v) { v[0] = Bot("fighter_0"); }, "/0",
              "\"templates/bots/fighter_0.json\" is a Fight bot in the chain of Shoot bots"},
        Fault{"NameTwiceInTheCatalogue", "scene.json", "GameManager", "AllBots",
              [](Json& v) { v.push_back(Bot("fighter_1")); }, "/11",
              "NameBot \"Fighter1\" is also the name of entry 1"},
        Fault{"GridTooLarge", "templates/merge/merge_arena.json", "GridSetting", "gridX",
              [](Json& v) { v = 10000; }, "",
              "a grid has at most 20 cells along X; this one 10000"},
        Fault{"GridTooDeep", "templates/merge/merge_arena.json", "GridSetting", "gridZ",
              [](Json& v) { v = 200; }, "", "a grid has at most 20 cells along Z; this one 200"},
        Fault{"CellsOnOneSpot", "templates/merge/merge_arena.json", "GridSetting", "gridSpace",
              [](Json& v) { v = 0; }, "", "the cells need a distance above 0 between them"},
        Fault{"PathOfOnePoint", "templates/runner/runner_rig.json", "Spline", "points",
              [](Json& v) { v.erase(v.begin() + 1, v.end()); }, "",
              "a path needs at least two distinct points; this one has 1"},
        Fault{"PathOfOneSpotTwice", "templates/runner/runner_rig.json", "Spline", "points",
              [](Json& v) { v = Json::parse("[[1, 0, 2], [1, 0, 2]]"); }, "",
              "a path needs at least two distinct points; this one has 1"},
        Fault{"PathWithoutPoints", "templates/runner/runner_rig.json", "Spline", "points",
              [](Json& v) { v = Json::array(); }, "",
              "a path needs at least two distinct points; this one has 0"},
        // Values out of any playable range: a track point off in the distance, a spectator or
        // an arrow that cannot move or outruns every frame, a coin pile of no stack or no room.
        Fault{"PathPointFarOff", "levels/level_01.json", "Spline", "points",
              [](Json& v) { v[1][2] = 1e30; }, "/1",
              "a path's points lie within 1000 m of its object; this one is 1e+30 away"},
        Fault{"PathPointJustPastTheReach", "levels/level_01.json", "Spline", "points",
              [](Json& v) { v[0][0] = -1000.5; }, "/0",
              "a path's points lie within 1000 m of its object; this one is -1000.5 away"},
        Fault{"SpectatorStandingStill", "templates/idle/spectator_1.json", "Spectator", "moveSpeed",
              [](Json& v) { v = 0; }, "",
              "a spectator walking the park needs a speed above 0 and at most 100"},
        Fault{"SpectatorOutrunningTheFrame", "templates/idle/spectator_1.json", "Spectator",
              "moveSpeed", [](Json& v) { v = 1e9; }, "",
              "a spectator walking the park needs a speed above 0"},
        Fault{"ArrowFlyingBackwards", "templates/effects/arrow.json", "Arrow", "speedThrow",
              [](Json& v) { v = -22; }, "", "an arrow in flight needs a speed above 0"},
        Fault{"ArrowPastEverything", "templates/effects/arrow.json", "Arrow", "speedThrow",
              [](Json& v) { v = 3e38; }, "", "an arrow in flight needs a speed above 0"},
        Fault{"CoinPileWithoutAStack", "templates/idle/station_gym.json", "SpawnCoin", "gridZ",
              [](Json& v) { v = 0; }, "",
              "a coin pile has 1 to 20 coins along each side; this one 0"},
        Fault{"CoinPileOutOfSight", "templates/idle/station_arena.json", "SpawnCoin", "gridZ",
              [](Json& v) { v = 100000; }, "",
              "a coin pile has 1 to 20 coins along each side; this one 100000"},
        Fault{"CoinPileOfNoColumns", "templates/idle/station_boxing.json", "SpawnCoin", "gridX",
              [](Json& v) { v = -3; }, "", "a coin pile has 1 to 20 coins along each side"},
        Fault{"CoinsOnOneSpot", "templates/idle/station_gym.json", "SpawnCoin", "gridSpace",
              [](Json& v) { v = 0; }, "", "coins of a pile stand above 0 and at most 10 apart"},
        Fault{"CoinsFarApart", "templates/idle/station_gym.json", "SpawnCoin", "gridSpace",
              [](Json& v) { v = 1e20; }, "", "coins of a pile stand above 0 and at most 10 apart"},
        Fault{"CoinPileFarOff", "templates/idle/station_gym.json", "SpawnCoin", "gridOrigin",
              [](Json& v) { v[1] = 1e30; }, "",
              "a pile's first coin lies within 20 spacings of its spawner"},
        Fault{"CrowdStandingStill", "levels/level_01.json", "BotsController", "moveSpeed",
              [](Json& v) { v = 0; }, "", "the crowd on its track needs a speed above 0"},
        Fault{"CrowdRunningBackwards", "levels/level_01.json", "BotsController", "moveSpeed",
              [](Json& v) { v = -3; }, "", "the crowd on its track needs a speed above 0"},
        Fault{"BotThatNeverCatchesUp", "templates/bots/fighter_0.json", "PlayerBot", "moveSpeed",
              [](Json& v) { v = 0; }, "", "a bot chasing in battle needs a speed above 0"},
        Fault{"StationZonesSwapped", "templates/idle/station_boxing.json", "ActionBot",
              "_triggersAction", [](Json& v) { std::swap(v[1], v[2]); }, "/1",
              "entry 1 must be the station's StayNewBot zone, but \"MergeZone\" is a MergeBot "
              "zone"},
        Fault{"StationZoneMissing", "templates/idle/station_boxing.json", "ActionBot",
              "_triggersAction", [](Json& v) { v.erase(2); }, "",
              "a station needs its 3 zones in this order: 0 PayZone, 1 StayNewBot, 2 MergeBot; "
              "it lists 2"},
        Fault{"BoardChainOfEnemies", "templates/merge/merge_arena.json", "MergeSetting",
              "charactersFighterLvlUp", [](Json& v) { v[0] = Bot("enemy_fighter_0"); }, "/0",
              "template \"templates/bots/enemy_fighter_0.json\" needs a PlayerBot on its root"},
        Fault{"PatrolWithoutPoints", "templates/runner/trap_patrol.json", "Trap", "points",
              [](Json& v) { v = Json::array(); }, "",
              "a patrolling trap (isMove) needs at least one of its points"},
        Fault{"WallWithoutItsShatteredCopy", "templates/runner/wall.json", "Trap",
              "wallCrashPrefab", [](Json& v) { v = nullptr; }, "",
              "a breakable wall (isWallCrash) needs a wallCrashPrefab"},
        Fault{"CellWithOneColour", "templates/merge/grid_cell.json", "GridPoint", "colorSprite",
              [](Json& v) { v.erase(1); }, "", "a cell needs two colours at least"},
        Fault{"ButtonCallingNoSuchMethod", "scene.json", "Button", "onClick",
              [](Json& v) { v[0]["method"] = "StartLevle"; }, "/0/method",
              "GameInput has no method \"StartLevle\" to call without an argument"},
        Fault{
            "OutcomeCallingAMethodThatNeedsAnArgument", "scene.json", "GameCore", "onLevelFailed",
            [](Json& v) {
                // A braced list of string-keyed pairs becomes a JSON object, so this replaces the
                // whole first listener. The method name is a real one this time; what is refused
                // is calling it with no argument.
                v[0] = {{"target", "GameCore"}, {"component", "GameCore"}, {"method", "GameOver"}};
            },
            "/0/method", "GameCore has no method \"GameOver\" to call without an argument"},
        Fault{"StateEventCallingNoSuchMethod", "templates/animation/caesar.json",
              "AnimatorController", "stateMachine",
              [](Json& v) { v["events"][0]["method"] = "Firework"; }, "/events/0/method",
              "AudioManager has no method \"Firework\" to call without an argument"},
        Fault{"StateEventOfAnUnknownType", "templates/animation/caesar.json", "AnimatorController",
              "stateMachine", [](Json& v) { v["events"][0]["component"] = "AudioManger"; },
              "/events/0/component", "unknown component type \"AudioManger\""},
        Fault{"StateEventOfAnUnknownState", "templates/animation/caesar.json", "AnimatorController",
              "stateMachine", [](Json& v) { v["events"][0]["state"] = "Victroy"; },
              "/events/0/state", "unknown state \"Victroy\""},
        Fault{"MisspeltMesh", "templates/runner/trap_saw.json", "MeshRenderer", "mesh",
              [](Json& v) { v = "saw_bladee"; }, "", "no mesh \"saw_bladee\" in render/art.json"},
        Fault{"MisspeltBodyMesh", "templates/bots/bot_body.json", "SkinnedMeshRenderer", "mesh",
              [](Json& v) { v = "figter_body"; }, "", "no mesh \"figter_body\" in render/art.json"},
        Fault{"MisspeltMaterial", "templates/bots/bot_body.json", "MeshRenderer", "materials",
              [](Json& v) { v[1]["name"] = "BotHelmit"; }, "/1/name",
              "no material \"BotHelmit\" in render/art.json"},
        Fault{"MisspeltClip", "templates/animation/bot.json", "AnimatorController", "stateMachine",
              [](Json& v) { v["states"][8] = "Dancin"; }, "/states/8",
              "no animation clip \"Dancin\" in render/art.json"},
        Fault{"HudShortOfAButton", "scene.json", "GameUI", "Buttons", [](Json& v) { v.erase(3); },
              "", "needs 4 buttons"},
        Fault{"TrackEndCallsNothing", "templates/runner/runner_rig.json", "SplineFollower", "onEnd",
              [](Json& v) { v = Json::array(); }, "",
              "nothing calls EndRunner of the BotsController", "levels/level_01.json"},
        Fault{"UnknownClip", "scene.json", "AudioManager", "gameOver",
              [](Json& v) { v = "game_ovr"; }, "",
              "unknown clip \"game_ovr\": the clips table has no clip of that name"},
        Fault{"UnknownFireworkClip", "scene.json", "AudioManager", "fireworks",
              [](Json& v) { v.push_back("fireworks_3"); }, "/2", "unknown clip \"fireworks_3\""},
        Fault{"UnknownMusic", "scene.json", "AudioManager", "musicPark",
              [](Json& v) { v = "park_music"; }, "", "unknown clip \"park_music\""},
        Fault{"ClipListedTwice", "scene.json", "AudioManager", "clips",
              [](Json& v) { v.push_back(v[0]); }, "/22/name",
              "clip \"tap\" is listed twice; only the first plays"},
        Fault{"ClipWithoutAFile", "scene.json", "AudioManager", "clips",
              [](Json& v) { v[5].erase("file"); }, "/5/file", "expected a non-empty string"},
        Fault{"ClipOutsideTheAudioFolder", "scene.json", "AudioManager", "clips",
              [](Json& v) { v[5]["file"] = "../scene.json"; }, "/5/file",
              "expected a file name of the audio folder"},
        Fault{"ClipTooLoud", "scene.json", "AudioManager", "clips",
              [](Json& v) { v[5]["gain"] = 10; }, "/5/gain", "expected a gain from 0 to 4"},
        Fault{"PitchRangeUpsideDown", "scene.json", "AudioManager", "clips",
              [](Json& v) { v[5]["pitch"] = Json::array({1.2, 0.8}); }, "/5/pitch",
              "expected [lowest, highest]"},
        Fault{"NoVoices", "scene.json", "AudioManager", "clips",
              [](Json& v) { v[5]["voices"] = 0; }, "/5/voices", "expected 1 to 16 voices"}),
    [](const ::testing::TestParamInfo<Fault>& i) { return std::string(i.param.name); });

// Content the game runs by its rules but that is probably a mistake: reported with file and
// pointer as a warning, and the folder still loads.
class ValidateWarningTest : public ::testing::TestWithParam<Fault> {};

// Uses the same planting as the fault rows but expects result 0, so the folder must load in spite
// of what is reported.
TEST_P(ValidateWarningTest, IsReportedAndTheFolderStillLoads) {
    const Fault& f = GetParam();
    test::TempDir dir;
    const std::string fieldPointer = PlantFault(f, dir);
    ASSERT_FALSE(fieldPointer.empty()) << f.component << " in " << f.file;

    std::ostringstream out;
    EXPECT_EQ(ValidateFolder(dir.str(), out), 0) << out.str();
    // Same layout as an error line, with "warning: " put between the pointer and the reason.
    const std::string expected =
        std::string(f.file) + ": " + fieldPointer + f.at + ": warning: " + f.message;
    EXPECT_NE(out.str().find(expected), std::string::npos)
        << "expected a line starting " << expected << "\ngot:\n"
        << out.str();
    // The count must be exactly one: the comma and space rule out 11, the line end rules out a
    // plural. So the shipped assets must give no warnings of their own, and a plant must not set
    // off a second one.
    EXPECT_NE(out.str().find(", 1 warning\n"), std::string::npos) << out.str();
}

// The grid rows turn on one free cell: 5 x 3 makes 15 cells, so 15 enemies are one too many and 20
// are well past it. For the wait bar, taking 4 from 6 leaves 2 and the next step passes 0 without
// meeting it, while taking 0 never moves the count at all.
INSTANTIATE_TEST_SUITE_P(
    ShippedAssets, ValidateWarningTest,
    ::testing::Values(
        Fault{"EnemyGridOverfull", "levels/level_01.json", "GridSetting", "EnemyBotsPrefabsSpawn",
              [](Json& v) { v = Json(std::vector<std::string>(20, Bot("enemy_fighter_0"))); }, "",
              "20 enemies cannot stand on a 5 x 3 grid"},
        Fault{"EnemyGridWithoutAFreeCell", "levels/level_02.json", "GridSetting",
              "EnemyBotsPrefabsSpawn",
              [](Json& v) { v = Json(std::vector<std::string>(15, Bot("enemy_shooter_0"))); }, "",
              "15 enemies cannot stand on a 5 x 3 grid: it spawns none at all unless a cell "
              "stays free, so it takes at most 14"},
        Fault{"EnemyGridEmpty", "levels/level_03.json", "GridSetting", "EnemyBotsPrefabsSpawn",
              [](Json& v) { v = Json::array(); }, "",
              "the enemy grid lists no enemies: every battle of this level is won at once"},
        Fault{"BotThatNeverSleeps", "templates/idle/station_boxing.json", "WaitBarBotUI",
              "maxCountTake", [](Json& v) { v = 4; }, "",
              "maxWaitStayBot 6 is not a multiple of maxCountTake 4: the count never reaches 0"},
        Fault{"PayoutThatTakesNothing", "templates/idle/station_boxing.json", "WaitBarBotUI",
              "maxCountTake", [](Json& v) { v = 0; }, "",
              "maxWaitStayBot 6 is not a multiple of maxCountTake 0"},
        Fault{"MomentWithoutItsClip", "scene.json", "AudioManager", "clips",
              [](Json& v) {
                  // Looks the clip up by name, so the row holds wherever "coin" stands in the
                  // table.
                  for (auto it = v.begin(); it != v.end(); ++it)
                      if ((*it)["name"] == "coin") {
                          // Erasing invalidates the iterator and the end, so the loop has to stop
                          // right here.
                          v.erase(it);
                          break;
                      }
              },
              "",
              "the game plays clip \"coin\" at one of its moments; the table has none, so that "
              "moment is silent"}),
    [](const ::testing::TestParamInfo<Fault>& i) { return std::string(i.param.name); });

// Grids beside the board's object, which the start of the idle part hides, would leave their
// survivors and their fallen in the park: here the board moves onto a child of its own. Warned
// at each grid, and the folder still loads.
TEST(ValidateTest, GridsBesideTheBoardAreWarnedOf) {
    test::TempDir dir;
    std::filesystem::copy(CROWDFORGE_TEST_ASSETS, dir.str(),
                          std::filesystem::copy_options::recursive);
    const std::string file = "templates/merge/merge_arena.json";
    Json arena = Json::parse(test::ReadFile(dir / file));
    // The code below edits the first component of the moved board as the MergeSetting, so the file
    // has to keep it there.
    ASSERT_EQ(FindComponent(arena, "MergeSetting"), "/components/0");
    // The board moved onto a child of its own, the grids left beside it.
    Json board = {
        {"name", "Board"}, {"components", arena["components"]}, {"children", Json::array()}};
    // Sorts the root's children into two lists. A child counts as a grid when GridSetting is its
    // own first component; one that merely has such a component further down gives a longer
    // pointer and goes with the board. The references below would no longer fit if a grid went the
    // wrong way.
    Json grids = Json::array();
    for (const auto& child : arena["children"])
        (child.contains("components") && FindComponent(child, "GridSetting") == "/components/0"
             ? grids
             : board["children"])
            .push_back(child);
    // The pointers expected at the end, children 1 and 2, depend on there being exactly two grids.
    ASSERT_EQ(grids.size(), 2u);
    // A reference into board, so these edits have to be finished before board is copied into the
    // arena further down.
    Json& setting = board["components"][0];
    // References are written as paths of child names from the template's root. What moved down a
    // level gets "Board/" in front, and the surface, which was the root itself, becomes "Board".
    // Left as they were, they would no longer lead to the objects they meant, and the test would
    // be about broken references instead of the placing of the grids.
    setting["navMeshSurface"] = "Board";
    for (const char* ref :
         {"CameraFollow", "CameraWinBestBot", "bestBotStayPosition", "CaesarStayPosition"})
        setting[ref] = "Board/" + setting[ref].get<std::string>();
    for (auto& end : setting["startEndPointLinePositionsBots"])
        end = "Board/" + end.get<std::string>();
    // The root gives up its components, which board already holds as a copy; leaving them would
    // make two boards.
    arena["components"] = Json::array();
    // The board goes in first and the grids after it, which gives them the places 1 and 2 that the
    // check looks for. Json::array makes the intent plain, since a bare braced list can be read as
    // an object or an array depending on its contents.
    arena["children"] = Json::array({board});
    for (const auto& g : grids)
        arena["children"].push_back(g);
    test::WriteFile(dir / file, arena.dump(2));

    std::ostringstream out;
    EXPECT_EQ(ValidateFolder(dir.str(), out), 0) << out.str();
    for (const char* grid : {"/children/1/components/0", "/children/2/components/0"})
        EXPECT_NE(out.str().find(file + ": " + grid +
                                 ": warning: the battle lifts its bots to the grid's parent"),
                  std::string::npos)
            << out.str();
    // Exactly two, one for each grid: moving the board must not raise a warning of any other kind.
    EXPECT_NE(out.str().find(", 2 warnings\n"), std::string::npos) << out.str();
}

// The art catalogue is data too: a model file that is missing or not a model is reported in
// it, at the entry that names it.
TEST(ValidateTest, AnArtCatalogueEntryWhoseModelCannotBeReadIsReported) {
    struct Case {
        const char* model;
        const char* message;
    };
    // Two ways for a model to fail: a path with no file behind it, and a file that exists but
    // holds JSON instead of a model. For the second, just the start of the reason is checked, so
    // the expected text has the catalogue's name twice: once as the file at fault and once as the
    // model it names.
    for (const Case c : {Case{"models/coinn.glb", "models/coinn.glb: cannot be read"},
                         Case{"render/art.json", "render/art.json: "}}) {
        SCOPED_TRACE(c.model);
        test::TempDir dir;
        std::filesystem::copy(CROWDFORGE_TEST_ASSETS, dir.str(),
                              std::filesystem::copy_options::recursive);
        Json art = Json::parse(test::ReadFile(dir / "render/art.json"));
        // Changes one entry and leaves its name in place, so the report can be tied to this
        // entry's pointer.
        art["meshes"]["coin"]["model"] = c.model;
        test::WriteFile(dir / "render/art.json", art.dump(2));
        std::ostringstream out;
        EXPECT_EQ(ValidateFolder(dir.str(), out), 2);
        EXPECT_NE(out.str().find(std::string("render/art.json: /meshes/coin/model: ") + c.message),
                  std::string::npos)
            << out.str();
        // The entry is left out, so the coins that name it are reported too.
        EXPECT_NE(out.str().find("no mesh \"coin\" in render/art.json"), std::string::npos)
            << out.str();
    }
}

// What the game cannot start from at all: validate must not call it ok.
TEST(ValidateTest, AFolderWithoutASceneOrWithNothingIsRefused) {
    // prepare gets the folder's path and not parsed JSON, because these cases remove whole files.
    struct Case {
        const char* name;
        std::function<void(const std::string&)> prepare;
        const char* message;
    };
    const Case cases[] = {
        {"NoScene", [](const std::string& d) { std::filesystem::remove(d + "/scene.json"); },
         "scene.json: the assets folder has no scene"},
        {"EmptyFolder",
         [](const std::string& d) {
             // Removes what is in the folder but keeps the folder, so validation meets an
             // existing, empty directory and not a missing path.
             for (const auto& e : std::filesystem::directory_iterator(d))
                 std::filesystem::remove_all(e.path());
         },
         "scene.json: the assets folder holds nothing to play"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        std::filesystem::copy(CROWDFORGE_TEST_ASSETS, dir.str(),
                              std::filesystem::copy_options::recursive);
        c.prepare(dir.str());
        std::ostringstream out;
        // Both cases give the same result, 2, and differ just in the reason, which is why the text
        // is checked as well.
        EXPECT_EQ(ValidateFolder(dir.str(), out), 2);
        EXPECT_NE(out.str().find(c.message), std::string::npos) << out.str();
    }
}

// Sizes no level could be played at: far more colliders or objects than a level holds, a
// scale that flattens or blows up its object.
TEST(ValidateTest, ObjectCountsAndScalesOutOfRangeAreRefused) {
    struct Case {
        const char* name;
        std::function<void(Json&)> plant;  // on levels/level_01.json
        const char* message;
    };
    // Makes n sibling objects named "Crate0", "Crate1" and so on, each with one BoxCollider if
    // asked. They are bare otherwise, so that the count is what gets refused and not something in
    // their content.
    auto many = [](size_t n, bool collider) {
        Json children = Json::array();
        for (size_t i = 0; i < n; ++i) {
            Json o{{"name", "Crate" + std::to_string(i)}};
            if (collider)
                o["components"] = Json::parse(R"([{"type": "BoxCollider"}])");
            children.push_back(o);
        }
        return children;
    };
    // The crates go under one new child and leave the rest of the level alone. 20001 of them pass
    // the limit of 20000 objects by themselves, whatever the level already holds. The two scale
    // rows also show where the report points: a scale on the level's root is at "/scale", one on
    // its first child at "/children/0/scale".
    const Case cases[] = {
        {"TooManyColliders",
         [&](Json& l) {
             l["children"].push_back({{"name", "Crates"}, {"children", many(2001, true)}});
         },
         "levels/level_01.json: one spawn of this file holds"},
        {"TooManyObjects",
         [&](Json& l) {
             l["children"].push_back({{"name", "Crates"}, {"children", many(20001, false)}});
         },
         "levels/level_01.json: one spawn of this file makes"},
        {"FlatScale", [](Json& l) { l["scale"] = Json::parse("[1, 0, 1]"); },
         "levels/level_01.json: /scale: every component of a scale must be other than 0"},
        {"HugeScale", [](Json& l) { l["children"][0]["scale"] = Json::parse("[1, 1, 1e6]"); },
         "levels/level_01.json: /children/0/scale: every component of a scale"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        std::filesystem::copy(CROWDFORGE_TEST_ASSETS, dir.str(),
                              std::filesystem::copy_options::recursive);
        Json level = Json::parse(test::ReadFile(dir / "levels/level_01.json"));
        c.plant(level);
        test::WriteFile(dir / "levels/level_01.json", level.dump(2));
        std::ostringstream out;
        EXPECT_EQ(ValidateFolder(dir.str(), out), 2);
        // A refused level can produce a long output, so a failure prints no more than its first
        // 2000 characters.
        EXPECT_NE(out.str().find(c.message), std::string::npos) << out.str().substr(0, 2000);
    }
}

// A level of a million objects is refused as it is read or expanded, whether written out (a
// file far larger than any level) or placed (a thousand copies of a whole level), and the
// refusal names the cap it stopped at rather than a count it went on to build.
TEST(ValidateTest, ALevelOfAMillionObjectsIsRefusedAtTheCap) {
    struct Case {
        const char* name;
        // Returns text and not a Json value, so the test itself need not build a million objects
        // in memory to describe them.
        std::function<std::string(const std::string& level)> children;  // appended, as text
        const char* message;
    };
    // Joins n copies with commas, as the inside of a JSON array. The space reserved counts one
    // comma a copy, one more than is used, so the string does not grow again on the way.
    auto repeated = [](const std::string& child, size_t n) {
        std::string text;
        text.reserve((child.size() + 1) * n);
        for (size_t i = 0; i < n; ++i)
            text += (i ? "," : "") + child;
        return text;
    };
    // Each row must be stopped by a different limit. One bare object and its comma take 13 bytes:
    // a million make about 13 MB, past the 4 MiB file cap, while 250000 make about 3.25 MB, which
    // is under it, so the count of objects has to stop them. The third adds just 1000 entries and
    // some 36 kB of text; it passes 20000 objects only once the placed levels are expanded.
    const Case cases[] = {
        {"Written", [&](const std::string&) { return repeated(R"({"name":"C"})", 1000000); },
         "levels/level_01.json: cannot read file: larger than 4 MiB"},
        {"WrittenUnderTheFileCap",
         [&](const std::string&) { return repeated(R"({"name":"C"})", 250000); },
         "more than 20000 objects in one file"},
        {"Placed",
         [&](const std::string&) {
             return repeated(R"({"instance":"levels/level_02.json"})", 1000);
         },
         "levels/level_01.json: one spawn of this file makes more than 20000 objects"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        std::filesystem::copy(CROWDFORGE_TEST_ASSETS, dir.str(),
                              std::filesystem::copy_options::recursive);
        Json level = Json::parse(test::ReadFile(dir / "levels/level_01.json"));
        // An empty holder added as the last child marks the place where the text goes in.
        level["children"].push_back({{"name", "Crowd"}, {"children", Json::array()}});
        // Written without an indent, so the holder's end reads exactly as the text searched for
        // below. The ordered JSON type matters too: keys sorted by name would put "children"
        // before "name", and the holder would not end this way.
        std::string text = level.dump();
        const std::string empty = R"("children":[]})";
        // Searches from the end, since an object earlier in the level may have an empty list of
        // children as well.
        const size_t at = text.rfind(empty);
        ASSERT_NE(at, std::string::npos);
        // Steps back over the closing "]" and "}" to land between the brackets: the marker is 14
        // characters long, so the text goes in 12 characters after its start.
        text.insert(at + empty.size() - 2, c.children(text));
        test::WriteFile(dir / "levels/level_01.json", text);
        std::ostringstream out;
        EXPECT_EQ(ValidateFolder(dir.str(), out), 2);
        EXPECT_NE(out.str().find(c.message), std::string::npos) << out.str().substr(0, 2000);
    }
}

// Files each under the cap still add up: the folder as a whole holds only so many objects.
TEST(ValidateTest, ObjectsSpreadOverManyFilesAreCappedInAll) {
    test::TempDir dir;
    std::filesystem::copy(CROWDFORGE_TEST_ASSETS, dir.str(),
                          std::filesystem::copy_options::recursive);
    std::string text = R"({"name": "Crates", "children": [)";
    // 19000 children and their root make 19001 objects, just under the 20000 allowed in one file,
    // so no single file is refused for its own size.
    for (int i = 0; i < 19000; ++i)
        text += std::string(i ? "," : "") + R"({"name": "C"})";
    text += "]}";
    // 11 files of 19001 objects make 209011, past the 200000 allowed in all. With 10 files these
    // would come to 190010, and the result would hang on how many objects the shipped assets hold.
    for (int k = 0; k < 11; ++k)
        test::WriteFile(dir / ("templates/crates_" + std::to_string(k) + ".json"), text);
    std::ostringstream out;
    EXPECT_EQ(ValidateFolder(dir.str(), out), 2);
    EXPECT_NE(out.str().find("the assets hold more than 200000 objects in all"), std::string::npos)
        << out.str().substr(0, 2000);
}

// Values at the very edge of their ranges are still played.
TEST(ValidateTest, ValuesAtTheEdgeOfTheirRangesPass) {
    test::TempDir dir;
    std::filesystem::copy(CROWDFORGE_TEST_ASSETS, dir.str(),
                          std::filesystem::copy_options::recursive);
    // Hands over the whole component and not one field, as a single edit may set several. The
    // result of FindComponent is used unchecked, so the type must be present in the file.
    auto edit = [&](const std::string& file, const std::string& type,
                    const std::function<void(Json&)>& change) {
        Json j = Json::parse(test::ReadFile(dir / file));
        change(j[Json::json_pointer(*FindComponent(j, type))]);
        test::WriteFile(dir / file, j.dump(2));
    };
    edit("levels/level_01.json", "Spline", [](Json& c) {
        // Two coordinates at the limit put this point some 1414 m away in a straight line, and it
        // must still pass: the 1000 m holds for each coordinate by itself.
        c["points"].push_back({-1000, 0, 1000});
    });
    edit("templates/idle/spectator_1.json", "Spectator", [](Json& c) { c["moveSpeed"] = 100; });
    edit("templates/effects/arrow.json", "Arrow", [](Json& c) { c["speedThrow"] = 100; });
    // Takes the upper end of each range the fault rows name: 20 coins a side, a spacing of 10, and
    // an origin 20 out in either direction.
    edit("templates/idle/station_gym.json", "SpawnCoin", [](Json& c) {
        c["gridX"] = 20;
        c["gridZ"] = 20;
        c["gridSpace"] = 10;
        c["gridOrigin"] = {-20, 20, 0};
    });
    std::ostringstream out;
    // One run covers the edits to all four files, so a failure prints the output to show which
    // value was refused.
    EXPECT_EQ(ValidateFolder(dir.str(), out), 0) << out.str();
}

// The catalogue names the fault at the chain entry whose name is gone, not at AllBots.
TEST(ValidateTest, DanglingChainNameIsReportedAtTheChainEntry) {
    test::TempDir dir;
    std::filesystem::copy(CROWDFORGE_TEST_ASSETS, dir.str(),
                          std::filesystem::copy_options::recursive);
    Json scene = Json::parse(test::ReadFile(dir / "scene.json"));
    const std::string gm = *FindComponent(scene, "GameManager");
    // Later entries move down by one, so AllBots itself has no gap and remains a valid list. What
    // breaks is the fighter chain, whose entry 3 still uses the name that went with the erased
    // bot.
    scene[Json::json_pointer(gm + "/AllBots")].erase(3);
    test::WriteFile(dir / "scene.json", scene.dump(2));
    std::ostringstream out;
    EXPECT_EQ(ValidateFolder(dir.str(), out), 2);
    // The expected pointer is built from the same GameManager found above, so it stays right if
    // that component moves within the scene.
    EXPECT_NE(out.str().find("scene.json: " + gm + "/charactersFighterLvlUp/3: NameBot"),
              std::string::npos)
        << out.str();
}

// The park file's record i belongs to station i in whichever level is played.
TEST(ValidateTest, ParkStationsThatDifferBetweenLevelsAreReported) {
    test::TempDir dir;
    std::filesystem::copy(CROWDFORGE_TEST_ASSETS, dir.str(),
                          std::filesystem::copy_options::recursive);
    Json level = Json::parse(test::ReadFile(dir / "levels/level_03.json"));
    // child is a reference, so the change lands in level. Just the placed copy of the park in this
    // one level is altered, by giving its "Gym" station another action; the park template and the
    // other levels stay as shipped.
    for (auto& child : level["children"])
        if (child.value("instance", "") == "templates/idle/idle_park.json")
            child["children"] = Json::parse(R"([{"name": "Stations", "children": [
                {"name": "Gym", "components": [{"type": "ActionBot", "typeAction": "Paint"}]}]}])");
    test::WriteFile(dir / "levels/level_03.json", level.dump(2));
    std::ostringstream out;
    EXPECT_EQ(ValidateFolder(dir.str(), out), 2);
    // The fault comes from level_03, but it is reported in the park template, at the entry of
    // countActions for that station. Station 1 is read as Paint here and as GymPush in level_00,
    // the level it is compared with. The template was not changed, so its pointer can be looked up
    // after validating.
    const Json park = Json::parse(test::ReadFile(dir / "templates/idle/idle_park.json"));
    EXPECT_NE(
        out.str().find("templates/idle/idle_park.json: " + *FindComponent(park, "IdleSetting") +
                       "/countActions/1: in levels/level_03.json station 1 is a Paint "
                       "station, but a GymPush station in levels/level_00.json"),
        std::string::npos)
        << out.str();
}

// The first half is what the other tests in this file build on: with nothing planted the result is
// 0, so a refusal elsewhere comes from the planted change.
TEST(ValidateTest, ShippedAssetsAndAFullestEnemyGridPass) {
    test::TempDir dir;
    std::filesystem::copy(CROWDFORGE_TEST_ASSETS, dir.str(),
                          std::filesystem::copy_options::recursive);
    std::ostringstream shipped;
    EXPECT_EQ(ValidateFolder(dir.str(), shipped), 0) << shipped.str();
    // 14 on 15 cells leaves the one free cell the spawn needs.
    Json level = Json::parse(test::ReadFile(dir / "levels/level_01.json"));
    const std::string grid = *FindComponent(level, "GridSetting");
    // Replaces whatever enemies the level lists, so the number on the grid is exactly 14 and does
    // not depend on the shipped level.
    level[Json::json_pointer(grid + "/EnemyBotsPrefabsSpawn")] =
        Json(std::vector<std::string>(14, Bot("enemy_fighter_0")));
    test::WriteFile(dir / "levels/level_01.json", level.dump(2));
    // A fresh stream, so that a failure here prints just the second run.
    std::ostringstream out;
    EXPECT_EQ(ValidateFolder(dir.str(), out), 0) << out.str();
}

}  // namespace
}  // namespace cf
