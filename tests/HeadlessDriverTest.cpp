// The headless driver's commands as a tester meets them: the documented list, dumps, waits,
// calls and the trace of written files.
#include <gtest/gtest.h>

#include "GameHarness.h"
#include "core/GameManager.h"
#include "core/GameUI.h"
#include "persistence/GameData.h"
#include "platform/GameObject.h"
#include "platform/ScenePath.h"
#include "platform/StateDigest.h"

namespace cf {
namespace {

// The generated text must appear in the document as one unbroken piece. Prose around it is free to
// change, but a changed command table fails here until the document is written again.
TEST(ScriptDocTest, TheDocumentListsTheCommandTable) {
    const std::string doc =
        test::ReadFile(std::string(CROWDFORGE_TEST_ASSETS) + "/../docs/headless-script.md");
    EXPECT_NE(doc.find(HeadlessScript::CommandsDoc()), std::string::npos)
        << "docs/headless-script.md is stale: crowdforge script-doc docs/headless-script.md";
}

// Indexes count from 0 among siblings of the same name and are written only where a name is
// shared: the third coin is Coin[2], while Track stands bare. Find gives null for an ambiguous,
// out of range, unknown or empty path instead of picking a near match.
TEST(ScenePathTest, SameNamedSiblingsAreCountedAndPlainNamesMustBeUnique) {
    Engine e;
    e.log.SetEcho(false);
    GameObject* level = e.scene.CreateObject("Level 1");
    GameObject* track = e.scene.CreateObject("Track", &level->transform());
    std::vector<GameObject*> coins;
    for (int i = 0; i < 3; ++i)
        coins.push_back(e.scene.CreateObject("Coin", &track->transform()));
    e.scene.CreateObject("Coin");  // a root of the same name does not count among siblings
    EXPECT_EQ(ScenePath::Of(*coins[2]), "Level 1/Track/Coin[2]");
    EXPECT_EQ(ScenePath::Of(*track), "Level 1/Track");
    for (GameObject* c : coins)
        EXPECT_EQ(ScenePath::Find(e.scene, ScenePath::Of(*c)), c);
    EXPECT_EQ(ScenePath::Find(e.scene, "Level 1/Track/Coin"), nullptr) << "which coin?";
    EXPECT_EQ(ScenePath::Find(e.scene, "Level 1/Track/Coin[3]"), nullptr);
    EXPECT_EQ(ScenePath::Find(e.scene, "Level 1/Nothing"), nullptr);
    EXPECT_EQ(ScenePath::Find(e.scene, ""), nullptr);
}

// A batch keeps what it works out for the calls after: each must still name the object as a
// call outside any batch does, same-named roots and siblings, ones being destroyed and another
// scene's objects included.
TEST(ScenePathTest, ABatchNamesEveryObjectAsACallWithoutOne) {
    Engine e, other;
    e.log.SetEcho(false);
    other.log.SetEcho(false);
    GameObject* levels[] = {e.scene.CreateObject("Level"), e.scene.CreateObject("Level")};
    e.scene.CreateObject("Canvas");
    // The checks below use positions in this list: 0 and 1 are the levels, 2 to 9 the first
    // level's children, each followed by its Mesh, 10 to 17 the second's, 18 the crowd, 19 to 58
    // its members, and the other scene's object comes last.
    std::vector<GameObject*> all(std::begin(levels), std::end(levels));
    for (GameObject* level : levels)
        for (const char* name : {"Coin", "Trap", "Coin", "Coin"}) {
            GameObject* o = e.scene.CreateObject(name, &level->transform());
            all.push_back(o);
            all.push_back(e.scene.CreateObject("Mesh", &o->transform()));
        }
    // A crowd: a large group is counted once for all its members.
    GameObject* crowd = e.scene.CreateObject("Crowd", &levels[1]->transform());
    all.push_back(crowd);
    // Every fifth member is a Flag, starting with the first: member i is at 19 + i in the list, so
    // 19 is Flag[0] and 20 the first Bot.
    for (int i = 0; i < 40; ++i)
        all.push_back(e.scene.CreateObject(i % 5 ? "Bot" : "Flag", &crowd->transform()));
    // The destroyed objects stay in the list and are named again below, with no frame run in
    // between.
    e.scene.DestroyImmediate(all[6]);   // the second Coin of the first level, and its Mesh
    e.scene.DestroyImmediate(all[20]);  // the crowd's first Bot
    GameObject* elsewhere = other.scene.CreateObject("Level");
    // A second root of the same name, so that the first one needs an index in its own scene too.
    other.scene.CreateObject("Level");
    all.push_back(elsewhere);
    // Taken before any batch exists, as the names that the batch must reproduce.
    std::vector<std::string> plain;
    for (const GameObject* o : all)
        plain.push_back(ScenePath::Of(*o));
    EXPECT_EQ(plain[8], "Level[0]/Coin[1]") << "the destroyed one is not counted";
    EXPECT_EQ(plain[3], "Level[0]/Coin[0]/Mesh");
    EXPECT_EQ(plain[13], "Level[1]/Trap/Mesh");
    EXPECT_EQ(plain[21], "Level[1]/Crowd/Bot[0]") << "after the destroyed one";
    // The last member, i = 39, is the 32nd Bot and would be Bot[31]; with the first Bot destroyed
    // it is Bot[30].
    EXPECT_EQ(plain[58], "Level[1]/Crowd/Bot[30]");
    // Position 54 is member 35, the eighth Flag, and destroying a Bot does not shift the Flags.
    EXPECT_EQ(plain[54], "Level[1]/Crowd/Flag[7]");
    EXPECT_EQ(plain.back(), "Level[0]");
    // Nothing is created, destroyed or renamed while the batch lives, so what it keeps stays true
    // for both passes.
    const ScenePath::Batch batch(e.scene);
    for (int pass = 0; pass < 2; ++pass)  // the second pass reads what the first kept
        for (size_t i = 0; i < all.size(); ++i)
            EXPECT_EQ(ScenePath::Of(*all[i]), plain[i]) << "object " << i << ", pass " << pass;
}

class HeadlessDriverTest : public test::GameHarness {
  protected:
    // The counterpart of Run for scripts that must parse and then fail while running; gives back
    // the messages of that failure.
    std::vector<std::string> Errors(Game& g, const std::string& script) {
        HeadlessScript s;
        std::vector<std::string> errors;
        EXPECT_TRUE(s.Parse(script, errors));
        std::ostringstream out;
        EXPECT_FALSE(s.Run(g, out, errors));
        return errors;
    }
};

TEST_F(HeadlessDriverTest, RawDumpsGiveTheFileAsWrittenAndWritesAreTracedWithTheirDigest) {
    auto g = Boot();
    Run(*g, "frames 2\nbutton 0\nframes 3");
    // Read after the script has run, so it holds the last state written, the one that the dump and
    // the trace are compared with.
    const std::string onDisk = test::ReadFile(dir / "data/USER_DATA.json");
    EXPECT_EQ(Run(*g, "dump file data/USER_DATA.json --raw"), onDisk);
    // A missing file dumps as nothing and is no error, since Run also expects the script to
    // succeed.
    EXPECT_EQ(Run(*g, "dump file data/none.json --raw"), "");
    bool traced = false;
    // Each traced write of the profile is held against the file as it is now, so the script above
    // must not write differing contents on the way.
    for (const Json& w : Traced(*g, "file_write"))
        if (w["path"] == "data/USER_DATA.json") {
            traced = true;
            EXPECT_EQ(w["bytes"], onDisk.size());
            EXPECT_EQ(w["digest"], StateDigest::Hex(StateDigest::Fnv(onDisk)));
        }
    // Without this the loop would pass even if no write of the profile had been traced.
    EXPECT_TRUE(traced);
}

TEST_F(HeadlessDriverTest, WaitsRunUntilThePhaseOrTheObjectAndStopWhenItNeverComes) {
    auto g = Boot();
    Run(*g,
        "wait until active Canvas/Buttons/Start max 10\nbutton 0\nwait until phase runner "
        "max 5");
    EXPECT_TRUE(GameManager::Instance()->isRunnerPart);
    // The phase never comes, so the wait uses up its 12 frames and ends the script with an error
    // that names the script line, the frames waited and the condition.
    const auto errors = Errors(*g, "wait until phase park max 12");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "line 1: waited 12 frames, and still not phase park");
    std::vector<std::string> bad;
    HeadlessScript s;
    // Each line is wrong in its own way: an unknown phase, a wrong word after wait, no object
    // path, and a limit that is not a number. Parsing goes on past a bad line, so all four are
    // reported.
    EXPECT_FALSE(
        s.Parse("wait until phase lunch\nwait for phase park\nwait until active\n"
                "wait until phase park max many\n",
                bad));
    EXPECT_EQ(bad.size(), 4u);
}

TEST_F(HeadlessDriverTest, CallsReachTheHudAndTheCamera) {
    auto g = Boot();
    // The last call has an argument that is not a number. It is refused and traced, yet the script
    // still succeeds, as Run expects.
    Run(*g,
        "frames 2\ncall GameUI AddCoins 40\ncall GameUI ActiveButton 0 false\n"
        "call GameCamera ShakerCamera 0.5 1 2 3\ncall GameUI AddCoins lots");
    // The fresh data folder starts with no money, so 40 is the first call alone and the refused
    // one added nothing.
    EXPECT_EQ(GameData::Instance()->userData.money, 40);
    EXPECT_FALSE(GameUI::Instance()->Buttons[0]->activeSelf());
    const auto refused = Traced(*g, "call_refused");
    ASSERT_EQ(refused.size(), 1u) << "only the call whose argument does not parse";
    EXPECT_EQ(refused[0]["method"], "AddCoins");
}

}  // namespace
}  // namespace cf
