/*
 * Checks the Animator's state machine by setting triggers and bools and reading back the state,
 * its start time and the triggers still waiting. The first half builds a controller template in
 * memory and attaches it to an object in a live Engine, whose clock moves in fixed steps. The
 * second half writes controller and level files to a temporary folder and loads them, then either
 * spawns the level or checks which file, path and message a fault is reported with. Component
 * types have to be registered before either half can look them up or load them.
 */
#include <gtest/gtest.h>

#include "AssetFolders.h"

#include <string>
#include <vector>

#include "TestSupport.h"
#include "content/ComponentCatalog.h"
#include "content/ContentLoader.h"
#include "platform/Animator.h"
#include "platform/AnimatorController.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/Time.h"

namespace cf {
namespace {

using Json = nlohmann::ordered_json;

// Jump is only reachable from Run, so a Jump trigger fired in Idle has to wait.
const char* const kMachine = R"({
    "states": ["Idle", "Run", "Attack", "Jump", "Death"],
    "transitions": [
        {"from": "Any", "to": "Death", "trigger": "Death"},
        {"from": "Any", "to": "Death", "bool": "dead"},
        {"from": "Idle", "to": "Run", "bool": "isRunning"},
        {"from": "Run", "to": "Idle", "bool": "isRunning", "value": false},
        {"from": "Idle", "to": "Attack", "trigger": "Attack"},
        {"from": "Attack", "to": "Attack", "trigger": "Attack"},
        {"from": "Attack", "to": "Idle", "trigger": "Done"},
        {"from": "Run", "to": "Jump", "trigger": "Jump"},
        {"from": "Jump", "to": "Run", "bool": "grounded"}]})";

class AnimatorTest : public ::testing::Test {
  protected:
    // Runs once before the first SetUp of the suite, which looks AnimatorController up in the
    // registry by name.
    static void SetUpTestSuite() { RegisterAllComponents(); }
    void SetUp() override {
        ObjectDesc root;
        root.name = "Controller";
        root.components.push_back({ComponentRegistry::Global().Find("AnimatorController"),
                                   Json{{"stateMachine", Json::parse(kMachine)}}, ""});
        // Set by hand, because this template is not read from a file.
        controller_.path = "templates/animation/test.json";
        controller_.roots.push_back(root);
        // Lets a test read the trace back through e_.trace.lines() without a trace file.
        e_.trace.KeepInMemory(true);
    }
    // The animator is in Idle, the first state listed in kMachine, as soon as this returns; no
    // frame has to run first.
    Animator* MakeAnimator() {
        GameObject* o = e_.scene.CreateObject("Bot");
        auto* a = o->AddComponent<Animator>();
        a->SetController(TemplateRef<AnimatorController>(&controller_));
        return a;
    }
    // A quarter second per frame, which a float holds exactly: Frames(4) moves the game clock by
    // 1.0 and Frames(2) by 0.5. The start times expected below are built on this.
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            e_.Frame(0.25);
    }

    Engine e_;
    Template controller_;
};

enum class Op { Trigger, Reset, SetTrue, SetFalse, Frame };
// One action and the state expected right after it. A Frame step has no use for name and leaves it
// empty.
struct Step {
    Op op;
    const char* name;
    const char* stateAfter;
};
struct TransitionCase {
    const char* name;
    std::vector<Step> steps;
};
// Found by GoogleTest through the namespace of TransitionCase, so it must stay beside the type. A
// failure then shows the case's name and not its raw bytes.
void PrintTo(const TransitionCase& c, std::ostream* os) {
    *os << c.name;
}

class AnimatorTransitionTest : public AnimatorTest,
                               public ::testing::WithParamInterface<TransitionCase> {};

// The state is checked after each step, not just at the end. A case therefore also pins down when
// a transition happens: within the Set call itself, or not until the next frame.
TEST_P(AnimatorTransitionTest, FollowsTheController) {
    Animator* a = MakeAnimator();
    ASSERT_EQ(a->state(), "Idle");
    for (size_t i = 0; i < GetParam().steps.size(); ++i) {
        const Step& s = GetParam().steps[i];
        switch (s.op) {
            case Op::Trigger:
                a->SetTrigger(s.name);
                break;
            case Op::Reset:
                a->ResetTrigger(s.name);
                break;
            case Op::SetTrue:
                a->SetBool(s.name, true);
                break;
            case Op::SetFalse:
                a->SetBool(s.name, false);
                break;
            case Op::Frame:
                Frames(1);
                break;
        }
        EXPECT_EQ(a->state(), s.stateAfter) << "after step " << i;
    }
}

// The Frame steps are there to catch a condition that acts twice. In the first case Attack takes
// Idle to Attack and Done leads back to Idle; were the Attack trigger still waiting, the last
// frame would leave Idle again. The last case is the waiting one with a Reset added: without it
// the final frame would end in Jump, with it the state stays Run.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnimatorTransitionTest,
    ::testing::Values(
        TransitionCase{"TriggerTakesItsTransitionAndIsConsumed",
                       {{Op::Trigger, "Attack", "Attack"},
                        {Op::Frame, "", "Attack"},
                        {Op::Trigger, "Done", "Idle"},
                        {Op::Frame, "", "Idle"}}},
        TransitionCase{"BoolTakesTransitionsBothWays",
                       {{Op::SetTrue, "isRunning", "Run"},
                        {Op::Frame, "", "Run"},
                        {Op::SetFalse, "isRunning", "Idle"},
                        {Op::Frame, "", "Idle"}}},
        TransitionCase{"AnyStateLeavesEveryState",
                       {{Op::SetTrue, "isRunning", "Run"}, {Op::Trigger, "Death", "Death"}}},
        // Like a real animator: the trigger waits, fires once the state using it is reached
        // (one transition per look, so a frame later), and is used up by that.
        TransitionCase{"TriggerWaitsForAStateThatUsesIt",
                       {{Op::Trigger, "Jump", "Idle"},
                        {Op::Frame, "", "Idle"},
                        {Op::SetTrue, "isRunning", "Run"},
                        {Op::Frame, "", "Jump"},
                        {Op::SetTrue, "grounded", "Run"},
                        {Op::Frame, "", "Run"}}},
        TransitionCase{"ResetTriggerDropsAWaitingTrigger",
                       {{Op::Trigger, "Jump", "Idle"},
                        {Op::Reset, "Jump", "Idle"},
                        {Op::SetTrue, "isRunning", "Run"},
                        {Op::Frame, "", "Run"}}}),
    [](const ::testing::TestParamInfo<TransitionCase>& info) { return info.param.name; });

TEST_F(AnimatorTest, StateBeginsAtTheGameTimeOfItsTransition) {
    Animator* a = MakeAnimator();
    EXPECT_FLOAT_EQ(a->stateStartTime(), 0);
    Frames(4);
    a->SetTrigger("Attack");
    // Four frames of 0.25 have passed, so the transition is stamped 1.0.
    EXPECT_FLOAT_EQ(a->stateStartTime(), 1.0f);
    Frames(2);
    // Time spent in a state does not move its start: the clock is at 1.5 here.
    EXPECT_FLOAT_EQ(a->stateStartTime(), 1.0f);
    // A trigger into the current state restarts it.
    a->SetTrigger("Attack");
    EXPECT_EQ(a->state(), "Attack");
    // Attack has a transition to itself, so the state's name stays the same and the new start time
    // is the one sign of the restart.
    EXPECT_FLOAT_EQ(a->stateStartTime(), 1.5f);
    // A bool into the current state does not restart it every frame it stays set.
    a->SetBool("dead", true);
    EXPECT_EQ(a->state(), "Death");
    // The clock has not moved since the restart, so Death begins at 1.5 as well.
    EXPECT_FLOAT_EQ(a->stateStartTime(), 1.5f);
    // The transition from Any on "dead" still matches while the animator is in Death. If it were
    // taken again, the start time would follow the clock towards 2.25 and the state would never
    // get past its beginning.
    Frames(3);
    EXPECT_EQ(a->state(), "Death");
    EXPECT_FLOAT_EQ(a->stateStartTime(), 1.5f);
}

// Switched off either way, the animator keeps its state; what was set meanwhile is acted on
// when it comes back, at that moment.
class AnimatorOffTest : public AnimatorTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AnimatorOffTest, WaitsUntilOnAgain) {
    Animator* a = MakeAnimator();
    const bool byObject = GetParam();
    // Both ways of switching off go through this one lambda, so the same expectations hold for a
    // disabled component and for a deactivated object.
    auto setOn = [&](bool on) {
        if (byObject)
            a->gameObject().SetActive(on);
        else
            a->SetEnabled(on);
    };
    setOn(false);
    a->SetTrigger("Attack");
    a->SetBool("isRunning", true);
    // The last trigger is recorded even while the animator is off; acting on it is what waits.
    EXPECT_EQ(a->lastTrigger(), "Attack");
    Frames(4);
    EXPECT_EQ(a->state(), "Idle");
    EXPECT_FLOAT_EQ(a->stateStartTime(), 0);

    setOn(true);
    // The bool's transition comes first in the controller; Run has no use for the trigger, which
    // goes on waiting.
    EXPECT_EQ(a->state(), "Run");
    // The clock stood at 0 when the bool was set and at 1.0 when the animator came back. The state
    // starts at the later time, and no frame is needed after setOn(true).
    EXPECT_FLOAT_EQ(a->stateStartTime(), 1.0f);
    EXPECT_EQ(a->pendingTriggers(), std::vector<std::string>{"Attack"});
}

// The parameter is byObject: false disables the component, true deactivates its object.
INSTANTIATE_TEST_SUITE_P(Ways, AnimatorOffTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "ObjectDeactivated" : "ComponentDisabled";
                         });

TEST_F(AnimatorTest, UnknownTriggersAndAMissingControllerAreHarmless) {
    Animator* a = MakeAnimator();
    a->SetTrigger("Dance");
    EXPECT_EQ(a->state(), "Idle");
    EXPECT_EQ(a->lastTrigger(), "Dance");
    // No transition in kMachine names "Dance", so it is not kept waiting as Jump is in Idle; it is
    // still remembered as the last trigger and traced.
    EXPECT_TRUE(a->pendingTriggers().empty());
    // The whole line is compared as text, so the order of the keys counts. The frame is 0 because
    // no frame has run yet, and the state is the one after the trigger was handled.
    EXPECT_EQ(e_.trace.lines().back(), Json({{"frame", 0},
                                             {"type", "animation"},
                                             {"object", "Bot"},
                                             {"trigger", "Dance"},
                                             {"state", "Idle"}})
                                           .dump());
    // Play with a name that is not a state changes nothing. With a known one it goes straight
    // there, without isRunning being set.
    a->Play("Nowhere");
    EXPECT_EQ(a->state(), "Idle");
    a->Play("Run");
    EXPECT_EQ(a->state(), "Run");

    // Without a controller there are no states, so the state stays the empty string whatever is
    // set or played; the last trigger is recorded all the same.
    auto* bare = e_.scene.CreateObject("Bare")->AddComponent<Animator>();
    bare->SetTrigger("Attack");
    bare->SetBool("isRunning", true);
    bare->Play("Idle");
    Frames(1);
    EXPECT_EQ(bare->state(), "");
    EXPECT_EQ(bare->lastTrigger(), "Attack");
}

// ---- loading controller files ----------------------------------------------------------------

using Files = std::vector<std::pair<std::string, std::string>>;

const char* const kControllerFile = R"({"name": "BotAnimator", "components": [
    {"type": "AnimatorController", "stateMachine": {
        "states": ["Idle", "Run"],
        "transitions": [{"from": "Idle", "to": "Run", "trigger": "Go"}]}}]})";

// The controller path has to match the name the tests write the controller file under, or the
// reference does not resolve.
const char* const kLevelFile = R"({"name": "Level", "children": [{"name": "Bot", "components": [
    {"type": "Animator", "controller": "templates/animation/bot.json"}]}]})";

class AnimatorDataTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { RegisterAllComponents(); }
    // Writes the files below dir_ and loads that folder; false means the load failed, with the
    // reasons in errors_.
    bool Load(const Files& files) { return test::LoadAssets(dir_, files, e_.templates, errors_); }
    std::string ErrorList() const { return test::ErrorList(errors_); }
    test::TempDir dir_;
    Engine e_;
    std::vector<DataError> errors_;
};

TEST_F(AnimatorDataTest, SpawnedAnimatorRunsItsControllerFile) {
    ASSERT_TRUE(
        Load({{"templates/animation/bot.json", kControllerFile}, {"levels/a.json", kLevelFile}}))
        << ErrorList();
    GameObject* level = e_.scene.Spawn(*e_.templates.Find("levels/a.json"));
    auto* a = level->transform().Find("Bot")->gameObject().GetComponent<Animator>();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->state(), "Idle");
    a->SetTrigger("Go");
    EXPECT_EQ(a->state(), "Run");
}

struct BadController {
    const char* name;
    const char* machine;  // the stateMachine value
    const char* path;     // below /components/0/stateMachine
    // Part of the expected message, so the rest of the wording can change without breaking the
    // case.
    const char* fragment;
};
void PrintTo(const BadController& c, std::ostream* os) {
    *os << c.name;
}

class AnimatorDataErrorTest : public AnimatorDataTest,
                              public ::testing::WithParamInterface<BadController> {};

// The level that refers to the broken controller is loaded too. Exactly one error is expected, so
// the fault must not bring a second one at the reference.
TEST_P(AnimatorDataErrorTest, IsReportedAtTheBadValue) {
    const std::string file = std::string(R"({"name": "C", "components": [
        {"type": "AnimatorController", "stateMachine": )") +
                             GetParam().machine + "}]}";
    EXPECT_FALSE(Load({{"templates/animation/bot.json", file}, {"levels/a.json", kLevelFile}}));
    // An assertion that ends the test, since the lines below read errors_[0].
    ASSERT_EQ(errors_.size(), 1u) << ErrorList();
    EXPECT_EQ(errors_[0].file, "templates/animation/bot.json");
    EXPECT_EQ(errors_[0].path, std::string("/components/0/stateMachine") + GetParam().path);
    EXPECT_NE(errors_[0].message.find(GetParam().fragment), std::string::npos) << ErrorList();
}

// Paths count from 0, so "/transitions/1/to" is the target of the second transition, and
// "/states/2" is the repeated Idle, not the first. A transition with no condition has no single
// value to blame, so the path stops at the transition itself. The cases that leave out
// "transitions" expect no error for that.
INSTANTIATE_TEST_SUITE_P(
    Planted, AnimatorDataErrorTest,
    ::testing::Values(BadController{"TransitionToUnknownState",
                                    R"({"states": ["Idle", "Run"], "transitions": [
                          {"from": "Idle", "to": "Run", "trigger": "Go"},
                          {"from": "Run", "to": "Jmp", "trigger": "Go"}]})",
                                    "/transitions/1/to", "unknown state \"Jmp\""},
                      BadController{"TransitionFromUnknownState",
                                    R"({"states": ["Idle"], "transitions": [
                          {"from": "Ilde", "to": "Idle", "trigger": "Go"}]})",
                                    "/transitions/0/from", "unknown state \"Ilde\""},
                      BadController{"TransitionToAny",
                                    R"({"states": ["Idle"], "transitions": [
                          {"from": "Idle", "to": "Any", "trigger": "Go"}]})",
                                    "/transitions/0/to", "cannot lead to \"Any\""},
                      BadController{"TransitionWithoutCondition",
                                    R"({"states": ["Idle", "Run"], "transitions": [
                          {"from": "Idle", "to": "Run"}]})",
                                    "/transitions/0", "needs a \"trigger\", a \"bool\" or both"},
                      BadController{"ValueWithoutBool",
                                    R"({"states": ["Idle", "Run"], "transitions": [
                          {"from": "Idle", "to": "Run", "trigger": "Go", "value": false}]})",
                                    "/transitions/0/value", "belongs with a \"bool\""},
                      BadController{"DuplicateState", R"({"states": ["Idle", "Run", "Idle"]})",
                                    "/states/2", "duplicate state \"Idle\""},
                      BadController{"NoStates", R"({"states": [], "transitions": []})", "/states",
                                    "non-empty array"},
                      BadController{"UnknownKey", R"({"states": ["Idle"], "transition": []})",
                                    "/transition", "unknown key"}),
    [](const ::testing::TestParamInfo<BadController>& info) { return info.param.name; });

// The template is valid by itself, so the error belongs to the level: it is reported at the
// reference that needs a controller there, not in bot.json.
TEST_F(AnimatorDataTest, ControllerMustBeAControllerFile) {
    EXPECT_FALSE(Load({{"templates/animation/bot.json", R"({"name": "NotAController"})"},
                       {"levels/a.json", kLevelFile}}));
    ASSERT_EQ(errors_.size(), 1u) << ErrorList();
    EXPECT_EQ(errors_[0].ToString(),
              "levels/a.json: /children/0/components/0/controller: template "
              "\"templates/animation/bot.json\" needs a AnimatorController component on its root")
        << ErrorList();
}

}  // namespace
}  // namespace cf
