/*
 * Steps small scenes through the physics engine and checks trigger reports, raycasts, rigid bodies
 * and the shape tests beneath them. Recorder behaviours append each trigger callback they hear to
 * one global list as text, and a frame helper clears that list, runs one frame and returns what
 * was said, so tests compare whole sequences, order included. An optional global hook runs inside
 * a report, which lets a test destroy, move or add objects while reports are still going out. The
 * shape tests further down use bare volumes without an engine, and the body tests check positions
 * and velocities frame by frame.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/Engine.h"
#include "platform/Math3D.h"
#include "platform/Time.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/physics/Volume.h"

namespace cf {
namespace {

using Calls = std::vector<std::string>;

// Global because recorders in any engine write to it, also in the tests that build a local one.
// Whoever steps an engine must clear it first, or the calls of an earlier frame mix in.
Calls gCalls;
// Runs after each recorded call, so a case can act from inside a handler.
std::function<void(Behaviour&, const std::string&, Collider&)> gHook;

// Records every contact as "<object> <call> <other object>".
class ContactLog : public Behaviour {
  public:
    // Each handler passes its own word to Note, which makes one line per report. For a ball
    // reaching a zone the zone's recorder writes "zone enter ball" and the ball's writes "ball
    // enter zone".
    void OnTriggerEnter(Collider& other) override { Note("enter", other); }
    void OnTriggerStay(Collider& other) override { Note("stay", other); }
    void OnTriggerExit(Collider& other) override { Note("exit", other); }

  private:
    void Note(const std::string& call, Collider& other) {
        // Recorded before the hook runs, for two reasons: the list shows the report that caused
        // what the hook does, and the hook may destroy the other object, whose name is read here.
        gCalls.push_back(gameObject().name + " " + call + " " + other.gameObject().name);
        if (gHook)
            gHook(*this, call, other);
    }
};

class PhysicsTest : public ::testing::Test {
  protected:
    // The list and the hook outlive each test, so both are reset before a test body starts.
    PhysicsTest() {
        e.log.SetEcho(false);
        gCalls.clear();
        gHook = nullptr;
    }
    // The hooks capture locals of a test body by reference. This body runs before the engine
    // member is destroyed, so the engine comes down with no hook left to call.
    ~PhysicsTest() override { gHook = nullptr; }

    // Returns the calls of one 1/60 s frame, with nothing from earlier frames.
    Calls Frame() {
        gCalls.clear();
        e.Frame(1.0 / 60);
        Calls out;
        out.swap(gCalls);
        return out;
    }

    template <class C = BoxCollider>
    C* Make(const std::string& name, const Vec3& pos, bool trigger, bool log = true) {
        // Collider first, recorder second, and anything a test adds comes after those. The order
        // of components on an object decides the order in which they hear a report, and the
        // expected lists rely on it.
        GameObject* o = e.scene.CreateObject(name);
        o->transform().SetLocalPosition(pos);
        auto* c = o->AddComponent<C>();
        c->isTrigger = trigger;
        // Passing false leaves the object silent but not out of the contacts: the other side still
        // reports it.
        if (log)
            o->AddComponent<ContactLog>();
        return c;
    }

    Engine e;
};

const Calls kNothing{};

TEST_F(PhysicsTest, AnOverlapEntersStaysEveryStepAndExitsOnceOnBothSides) {
    Make("zone", Vec3(0), true);
    // Half a unit off the centre, well within the 1.0 at which a ball of radius 0.5 leaves a unit
    // box.
    GameObject* ball = &Make<SphereCollider>("ball", Vec3(0.5f, 0, 0), false)->gameObject();

    // The first step reports the enter and the stay together, for both sides. The zone speaks
    // first because it was created first.
    EXPECT_EQ(Frame(),
              (Calls{"zone enter ball", "ball enter zone", "zone stay ball", "ball stay zone"}));
    EXPECT_EQ(Frame(), (Calls{"zone stay ball", "ball stay zone"}));
    ball->transform().SetLocalPosition(Vec3(5, 0, 0));
    // The step that finds them apart reports the exit alone, with no last stay.
    EXPECT_EQ(Frame(), (Calls{"zone exit ball", "ball exit zone"}));
    EXPECT_EQ(Frame(), kNothing);
}

TEST_F(PhysicsTest, OnlyOverlapsWithATriggerOnTwoObjectsAreReported) {
    struct Case {
        const char* name;
        bool aTrigger, bTrigger;
        float distance;
        // Puts both colliders on one object, where even a trigger must not report its own sibling.
        bool sameObject;
        bool reported;
    };
    const Case cases[] = {
        {"trigger and solid", true, false, 0.5f, false, true},
        {"two triggers", true, true, 0.5f, false, true},
        {"two solids", false, false, 0.5f, false, false},
        {"apart", true, true, 1.5f, false, false},
        {"one object", true, false, 0.5f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new engine per case, so no contact or object is carried from one case to the next. The
        // fixture's own engine is not stepped here.
        Engine local;
        local.log.SetEcho(false);
        GameObject* a = local.scene.CreateObject("a");
        a->AddComponent<BoxCollider>()->isTrigger = c.aTrigger;
        a->AddComponent<ContactLog>();
        // With sameObject set, b goes on naming a, and the sphere added below becomes the second
        // collider of that object.
        GameObject* b = a;
        if (!c.sameObject) {
            b = local.scene.CreateObject("b");
            b->transform().SetLocalPosition(Vec3(c.distance, 0, 0));
            b->AddComponent<ContactLog>();
        }
        b->AddComponent<SphereCollider>()->isTrigger = c.bTrigger;
        gCalls.clear();
        local.Frame(1.0 / 60);
        EXPECT_EQ(!gCalls.empty(), c.reported);
        // A contact counts once per pair although both sides report it. Two overlapping solids
        // form none at all.
        EXPECT_EQ(local.physics.contactCount(), c.reported ? 1u : 0u);
    }
}

// Hears enters only: stays are not its business.
class EnterOnly : public Behaviour {
  public:
    void OnTriggerEnter(Collider& other) override {
        gCalls.push_back(gameObject().name + " only enter " + other.gameObject().name);
    }
};

TEST_F(PhysicsTest, StaysReachEveryListenerWhateverElseTheObjectsCarry) {
    GameObject* zone = &Make("zone", Vec3(0), true, false)->gameObject();
    zone->AddComponent<EnterOnly>();
    Make("ball", Vec3(0.5f, 0, 0), false);
    // Three lines instead of four: the zone has no stay listener yet, and the ball's stay arrives
    // regardless.
    EXPECT_EQ(Frame(), (Calls{"zone only enter ball", "ball enter zone", "ball stay zone"}));
    EXPECT_EQ(Frame(), (Calls{"ball stay zone"}));
    // A listener beside the one that does not listen hears the very next stay.
    zone->AddComponent<ContactLog>();
    EXPECT_EQ(Frame(), (Calls{"zone stay ball", "ball stay zone"}));
    // One that listens before the one that does not, on a fresh object.
    GameObject* post = &Make("post", Vec3(-0.5f, 0, 0), false)->gameObject();
    // Make has already added a ContactLog, so here the listener comes first and the deaf one
    // second, the reverse of the zone.
    post->AddComponent<EnterOnly>();
    // Enters go out before the stays of the same step. The zone's two behaviours speak in the
    // order in which they were added, and the post and the ball, both solid, say nothing about
    // each other.
    EXPECT_EQ(Frame(), (Calls{"zone only enter post", "zone enter post", "post enter zone",
                              "post only enter zone", "zone stay ball", "ball stay zone",
                              "zone stay post", "post stay zone"}));
}

TEST_F(PhysicsTest, ASilencedColliderReportsNothingMoreAndComesBackWithANewEnter) {
    struct Case {
        const char* name;
        std::function<void(GameObject& ball, Collider& c)> silence;
        // Left null for destructions, where object or collider no longer exists and the references
        // must not be used again.
        std::function<void(GameObject& ball, Collider& c)> restore;  // none: gone for good
    };
    const Case cases[] = {
        {"collider disabled", [](GameObject&, Collider& c) { c.SetEnabled(false); },
         [](GameObject&, Collider& c) { c.SetEnabled(true); }},
        {"object deactivated", [](GameObject& o, Collider&) { o.SetActive(false); },
         [](GameObject& o, Collider&) { o.SetActive(true); }},
        {"parent deactivated",
         [](GameObject& o, Collider&) { o.transform().parent()->gameObject().SetActive(false); },
         [](GameObject& o, Collider&) { o.transform().parent()->gameObject().SetActive(true); }},
        {"collisions off",
         [](GameObject& o, Collider&) { o.GetComponent<Rigidbody>()->detectCollisions = false; },
         [](GameObject& o, Collider&) { o.GetComponent<Rigidbody>()->detectCollisions = true; }},
        // As from a handler of the last frame: the destruction has taken effect.
        {"object destroyed",
         [](GameObject& o, Collider&) {
             // Destroy alone would wait for the end of the next frame. Flushing at once means that
             // the object is already gone when that frame's step runs.
             o.scene().Destroy(&o);
             o.scene().FlushDestroyed();
         },
         nullptr},
        {"collider destroyed",
         [](GameObject& o, Collider& c) {
             o.scene().Destroy(&c);
             o.scene().FlushDestroyed();
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine local;
        local.log.SetEcho(false);
        GameObject* zone = local.scene.CreateObject("zone");
        zone->AddComponent<BoxCollider>()->isTrigger = true;
        zone->AddComponent<ContactLog>();
        // An extra level above the ball, so that the case deactivating a parent has something to
        // act on without touching the zone.
        GameObject* parent = local.scene.CreateObject("parent");
        GameObject* ball = local.scene.CreateObject("ball", &parent->transform());
        // The body is there for the detectCollisions case. Kinematic keeps gravity off, so the
        // ball stays in the zone for as long as the case needs.
        ball->AddComponent<Rigidbody>()->isKinematic = true;
        auto* collider = ball->AddComponent<SphereCollider>();
        ball->AddComponent<ContactLog>();
        auto frame = [&] {
            gCalls.clear();
            local.Frame(1.0 / 60);
            return gCalls;
        };
        // An enter and a stay for each of the two sides; without this contact the silence tested
        // next would prove nothing.
        ASSERT_EQ(frame().size(), 4u);

        c.silence(*ball, *collider);
        // No exit is reported either: the contact is dropped without a word. The second quiet
        // frame rules out an exit that merely comes late.
        EXPECT_EQ(frame(), kNothing);
        EXPECT_EQ(frame(), kNothing);
        if (!c.restore)
            continue;
        c.restore(*ball, *collider);
        // The overlap counts as new after the break, so it starts with an enter and does not
        // continue with a bare stay.
        EXPECT_EQ(frame(), (Calls{"zone enter ball", "ball enter zone", "zone stay ball",
                                  "ball stay zone"}));
    }
}

TEST_F(PhysicsTest, DisablingAndEnablingBetweenTwoStepsStartsANewContactWithoutAnExit) {
    Collider* zone = Make("zone", Vec3(0), true);
    Make("ball", Vec3(0), false);
    Frame();

    // No step runs between the two calls, so comparing the enabled flag from step to step would
    // show no change. The new enter shows that the switch itself ends the old contact.
    zone->SetEnabled(false);
    zone->SetEnabled(true);
    EXPECT_EQ(Frame(),
              (Calls{"zone enter ball", "ball enter zone", "zone stay ball", "ball stay zone"}));
}

TEST_F(PhysicsTest, AHandlerMayDestroyTheOtherObjectInTheMiddleOfTheReports) {
    for (bool immediate : {true, false}) {
        SCOPED_TRACE(immediate ? "at once" : "at the end of the frame");
        Engine local;
        local.log.SetEcho(false);
        // The three boxes all sit at the origin. With trap and coin as triggers this gives three
        // contacts, trap with bot, trap with coin and bot with coin.
        auto make = [&](const char* name, bool trigger) {
            GameObject* o = local.scene.CreateObject(name);
            o->AddComponent<BoxCollider>()->isTrigger = trigger;
            o->AddComponent<ContactLog>();
            return o;
        };
        make("trap", true);
        make("bot", false);
        make("coin", true);
        gHook = [&](Behaviour& self, const std::string& call, Collider& other) {
            // Acts on the first report of the step, while the reports for the bot's own side and
            // for the coin are still to come.
            if (self.gameObject().name == "trap" && call == "enter" &&
                other.gameObject().name == "bot") {
                // Immediate destruction must cancel the reports still waiting that involve the
                // bot. The deferred kind leaves it alive to the end of the frame, so all 12 go
                // out: three contacts, two sides, an enter and a stay each.
                if (immediate)
                    local.scene.DestroyImmediate(&other.gameObject());
                else
                    local.scene.Destroy(&other.gameObject());
            }
        };
        gCalls.clear();
        local.Frame(1.0 / 60);
        // Cleared before the next step, and before the loop's engine, which the hook holds by
        // reference, goes out of scope.
        gHook = nullptr;
        if (immediate)
            // The bot is gone before it hears of the trap, or of the coin.
            EXPECT_EQ(gCalls, (Calls{"trap enter bot", "trap enter coin", "coin enter trap",
                                     "trap stay coin", "coin stay trap"}));
        else
            EXPECT_EQ(gCalls.size(), 12u);  // every report of the step still arrives
        gCalls.clear();
        local.Frame(1.0 / 60);
        // Both ways end in the same state: the bot is gone, no exit was reported for it, and trap
        // and coin go on with stays.
        EXPECT_EQ(gCalls, (Calls{"trap stay coin", "coin stay trap"}));
    }
}

// A second recorder, so a handler can add or remove listeners while the reports go out.
class ContactEcho : public Behaviour {
  public:
    void OnTriggerEnter(Collider& other) override { Note("enter", other); }
    void OnTriggerStay(Collider& other) override { Note("stay", other); }

  private:
    // Does not call the hook, unlike ContactLog. A hook that adds or removes this recorder is
    // therefore not triggered by the recorder's own reports.
    void Note(const std::string& call, Collider& other) {
        gCalls.push_back(gameObject().name + " echo " + call + " " + other.gameObject().name);
    }
};

TEST_F(PhysicsTest, BehavioursAddedOrDestroyedByAHandlerHearFromTheNextReportOn) {
    GameObject* zone = &Make("zone", Vec3(0), true)->gameObject();
    Make("ball", Vec3(0.5f, 0, 0), false, false);
    ContactEcho* echo = nullptr;
    gHook = [&](Behaviour&, const std::string& call, Collider&) {
        // The null check keeps it to one recorder, however many enters arrive.
        if (call == "enter" && !echo)
            echo = zone->AddComponent<ContactEcho>();
    };
    // Added while the enter is delivered: it misses that report, hears the stay after it.
    EXPECT_EQ(Frame(), (Calls{"zone enter ball", "zone stay ball", "zone echo stay ball"}));
    gHook = [&](Behaviour&, const std::string& call, Collider&) {
        if (call == "stay" && echo) {
            // The pointer is cleared along with the request, which makes the condition above false
            // from then on and keeps a later report from using a destroyed component.
            e.scene.Destroy(echo);
            echo = nullptr;
        }
    };
    // Destroyed from a handler: it hears this step out (destruction lands at the end of the
    // frame), then nothing more.
    EXPECT_EQ(Frame(), (Calls{"zone stay ball", "zone echo stay ball"}));
    gHook = nullptr;
    EXPECT_EQ(Frame(), (Calls{"zone stay ball"}));
    // Added between frames and not from inside a handler, so it hears the very next stay. No new
    // enter comes, since the contact between the objects went on all the while.
    zone->AddComponent<ContactEcho>();
    EXPECT_EQ(Frame(), (Calls{"zone stay ball", "zone echo stay ball"}));
}

// Moved while it took no part, however it was moved, a collider is met where its transform
// says from the step after it came back, and leaves from there.
TEST_F(PhysicsTest, AColliderMovedWhileSilencedIsMetWhereItStandsWhenItComesBack) {
    struct Case {
        const char* name;
        std::function<void(GameObject& ball, const Vec3& at)> move;
    };
    const Case cases[] = {
        {"local position",
         [](GameObject& b, const Vec3& at) { b.transform().SetLocalPosition(at); }},
        {"world position", [](GameObject& b, const Vec3& at) { b.transform().SetPosition(at); }},
        {"parent moved",
         [](GameObject& b, const Vec3& at) {
             // The ball sits 5 off its parent, so to land it at x 0.5 the parent goes to -4.5. The
             // ball's own local position is not written at all.
             b.transform().parent()->SetLocalPosition(at - b.transform().localPosition());
         }},
        {"parent turned",
         [](GameObject& b, const Vec3& at) {
             // Half a turn, and the parent placed so the ball, 5 m off it, lands at `at`.
             Transform& p = *b.transform().parent();
             // Rotation first, since the position below is worked out from it. The ball's offset
             // (5, 0, 0) turns into (-5, 0, 0), so for x 0.5 the parent must stand at 5.5.
             p.SetLocalRotation(math::Euler(0, 180, 0) * p.localRotation());
             p.SetLocalPosition(at - p.localRotation() *
                                         (p.localScale() * b.transform().localPosition()));
         }},
        {"new parent",
         [](GameObject& b, const Vec3& at) {
             GameObject* other = b.scene().CreateObject("other");
             other->transform().SetLocalPosition(at - b.transform().localPosition());
             // False keeps the local position, so the ball's world position comes from the new
             // parent. Keeping the world position would leave the ball where it was.
             b.transform().SetParent(&other->transform(), false);
         }},
    };
    // The flag says whether the collider is to be silent, so each lambda negates it for the
    // engine's enabled or active switch.
    struct Silence {
        const char* name;
        std::function<void(Collider& c, bool on)> set;
    };
    const Silence silences[] = {
        {"collider disabled", [](Collider& c, bool on) { c.SetEnabled(!on); }},
        {"object inactive", [](Collider& c, bool on) { c.gameObject().SetActive(!on); }},
    };
    // Five ways to move times two ways to silence. Each pairing gets an engine of its own, because
    // some moves leave the parent turned or replaced.
    for (const Case& c : cases)
        for (const Silence& quiet : silences) {
            SCOPED_TRACE(std::string(c.name) + ", " + quiet.name);
            Engine local;
            local.log.SetEcho(false);
            GameObject* zone = local.scene.CreateObject("zone");
            zone->AddComponent<BoxCollider>()->isTrigger = true;
            zone->AddComponent<ContactLog>();
            GameObject* holder = local.scene.CreateObject("holder");
            GameObject* ball = local.scene.CreateObject("ball", &holder->transform());
            ball->transform().SetLocalPosition(Vec3(5, 0, 0));
            auto* collider = ball->AddComponent<SphereCollider>();
            ball->AddComponent<ContactLog>();
            auto frame = [&] {
                gCalls.clear();
                local.Frame(1.0 / 60);
                return gCalls;
            };
            ASSERT_EQ(frame(), kNothing);
            quiet.set(*collider, true);
            c.move(*ball, Vec3(0.5f, 0, 0));
            // Checks the case's own arithmetic first, so that a wrong move is not mistaken for a
            // missing contact.
            ASSERT_LT(glm::length(ball->transform().position() - Vec3(0.5f, 0, 0)), 1e-4f);
            // The ball now overlaps the zone, but a silenced collider must not be met, wherever it
            // stands.
            EXPECT_EQ(frame(), kNothing);
            quiet.set(*collider, false);
            EXPECT_EQ(frame(), (Calls{"zone enter ball", "ball enter zone", "zone stay ball",
                                      "ball stay zone"}));
            // And moved again while it takes part, it leaves.
            c.move(*ball, Vec3(-5, 0, 0));
            // The same move run a second time on a live collider. It must work from the state the
            // first one left, such as a parent already turned by 180 degrees.
            EXPECT_EQ(frame(), (Calls{"zone exit ball", "ball exit zone"}));
        }
}

// A step places again only the volumes whose transform, shape or part changed: a crowd's
// worth of standing colliders costs nothing, and whatever moved, however, is met where it is.
TEST_F(PhysicsTest, OnlyCollidersThatMovedOrChangedArePlacedAgain) {
    Make("zone", Vec3(0), true);
    GameObject* holder = e.scene.CreateObject("holder");
    holder->transform().SetLocalPosition(Vec3(20, 0, 0));
    auto* carried = Make<SphereCollider>("carried", Vec3(0), false);
    // False keeps the local position of zero, so the sphere jumps to its holder at x 20 and is out
    // of the zone before the first step.
    carried->transform().SetParent(&holder->transform(), false);
    auto* still = Make<SphereCollider>("still", Vec3(-20, 0, 0), false);
    // Every collider is new in this step and has to be placed, so it runs before the counting
    // starts.
    EXPECT_EQ(Frame(), kNothing);
    struct Step {
        const char* name;
        std::function<void()> change;
        // How many volumes this step's frame should place again, as a difference and not a running
        // total. The steps still depend on each other, since each starts from where the last one
        // left the scene.
        std::uint64_t placements;
        Calls calls;
    };
    const Step steps[] = {
        {"nothing moved", [] {}, 0, kNothing},
        {"the same values written again",
         [&] {
             // Writing equal values must not count as a change, so the comparison is by value and
             // not by whether a setter ran.
             still->transform().SetLocalPosition(Vec3(-20, 0, 0));
             holder->transform().SetPosition(Vec3(20, 0, 0));
         },
         0, kNothing},
        {"the parent moved onto the zone",
         [&] { holder->transform().SetLocalPosition(Vec3(0.5f, 0, 0)); }, 1,
         Calls{"zone enter carried", "carried enter zone", "zone stay carried",
               "carried stay zone"}},
        {"standing in it", [] {}, 0, Calls{"zone stay carried", "carried stay zone"}},
        {"the still one grown onto it", [&] { still->radius = 25; }, 1,
         Calls{"zone enter still", "still enter zone", "zone stay carried", "carried stay zone",
               "zone stay still", "still stay zone"}},
        {"the still one disabled and moved away",
         [&] {
             // Shape and position both change while the collider is out, and neither costs a
             // placement now. The next step pays for both with a single one when it is enabled.
             still->SetEnabled(false);
             still->radius = 0.5f;
             still->transform().SetLocalPosition(Vec3(-20, 0, 0));
         },
         0, Calls{"zone stay carried", "carried stay zone"}},
        {"enabled again where it now stands", [&] { still->SetEnabled(true); }, 1,
         Calls{"zone stay carried", "carried stay zone"}},
        {"enabled, back on the zone",
         [&] { still->transform().SetLocalPosition(Vec3(0, 0.5f, 0)); }, 1,
         Calls{"zone enter still", "still enter zone", "zone stay carried", "carried stay zone",
               "zone stay still", "still stay zone"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // Read before the change is made, so work that a setter did by itself would be counted as
        // well.
        const std::uint64_t before = e.physics.placements();
        s.change();
        EXPECT_EQ(Frame(), s.calls);
        EXPECT_EQ(e.physics.placements() - before, s.placements);
    }
}

TEST_F(PhysicsTest, AColliderFollowsTheBodyItIsUnderAsTheHierarchyChanges) {
    Make("zone", Vec3(0), true);
    GameObject* deaf = e.scene.CreateObject("deaf");
    auto* body = deaf->AddComponent<Rigidbody>();
    body->isKinematic = true;
    // Switches off detection for whatever collider sits below this object, although the body has
    // no collider of its own.
    body->detectCollisions = false;
    GameObject* free = e.scene.CreateObject("free");
    GameObject* part = &Make("part", Vec3(0.5f, 0, 0), false)->gameObject();

    EXPECT_EQ(Frame(),
              (Calls{"zone enter part", "part enter zone", "zone stay part", "part stay zone"}));
    // Under an object whose body detects nothing, the collider stops reporting, silently.
    part->transform().SetParent(&deaf->transform());
    // Leaving the contact by way of a deaf body gives no exit, the same as disabling the collider.
    EXPECT_EQ(Frame(), kNothing);
    // Out from under it again, the same overlap is a new contact.
    part->transform().SetParent(&free->transform());
    EXPECT_EQ(Frame(),
              (Calls{"zone enter part", "part enter zone", "zone stay part", "part stay zone"}));
    // A body that stops counting (disabled object) no longer silences what is under it.
    part->transform().SetParent(&deaf->transform());
    EXPECT_EQ(Frame(), kNothing);
    // A disabled body no longer counts as the one the collider belongs to, so its detectCollisions
    // flag loses its effect and the old overlap enters anew.
    body->SetEnabled(false);
    EXPECT_EQ(Frame().size(), 4u);
}

TEST_F(PhysicsTest, AnObjectAHandlerMovesIsMetWhereItNowStandsAtTheNextStep) {
    Make("zone", Vec3(0), true);
    GameObject* holder = e.scene.CreateObject("holder");
    GameObject* ball = &Make<SphereCollider>("ball", Vec3(0.5f, 0, 0), false)->gameObject();
    // The holder stands at the origin, so the ball keeps its place and from here on follows the
    // holder.
    ball->transform().SetParent(&holder->transform(), false);
    Frame();
    // Moved through its parent from inside a report: the rest of this step's reports still
    // arrive, and the next step finds it gone.
    gHook = [&](Behaviour& self, const std::string& call, Collider&) {
        // The holder is moved, not the ball, so the change must reach the collider through the
        // hierarchy in the middle of a step.
        if (self.gameObject().name == "zone" && call == "stay")
            holder->transform().SetLocalPosition(Vec3(10, 0, 0));
    };
    // The ball is already 10 units away when its own line is written; the contacts of a step are
    // settled before the reports go out.
    EXPECT_EQ(Frame(), (Calls{"zone stay ball", "ball stay zone"}));
    gHook = nullptr;
    EXPECT_EQ(Frame(), (Calls{"zone exit ball", "ball exit zone"}));
    // Turned back in by rotating the parent about a pivot away from the zone.
    holder->transform().SetLocalPosition(Vec3(-0.5f, 0, 10));
    // The ball's offset of (0, 0, 10) turns into (0, 0, -10), and from the holder at (-0.5, 0, 10)
    // that gives (-0.5, 0, 0), inside the zone.
    holder->transform().SetLocalRotation(math::Euler(0, 180, 0));
    ball->transform().SetLocalPosition(Vec3(0, 0, 10));
    EXPECT_LT(glm::length(ball->transform().position() - Vec3(-0.5f, 0, 0)), 1e-4f);
    EXPECT_EQ(Frame(),
              (Calls{"zone enter ball", "ball enter zone", "zone stay ball", "ball stay zone"}));
}

TEST_F(PhysicsTest, ThreeTriggersTouchingOneColliderInOneStepGiveThreeEntersInCreationOrder) {
    // The bot alone carries a recorder, so the list shows its view of the three triggers. The
    // boxes reach in to 0.1 on either side of the centre, and the sphere at y 1.2 reaches down to
    // 0.7, below the capsule's top at 1.
    Make<CapsuleCollider>("bot", Vec3(0), false);
    Make("a", Vec3(0.6f, 0, 0), true, false);
    Make("b", Vec3(-0.6f, 0, 0), true, false);
    Make<SphereCollider>("c", Vec3(0, 1.2f, 0), true, false);

    EXPECT_EQ(Frame(), (Calls{"bot enter a", "bot enter b", "bot enter c", "bot stay a",
                              "bot stay b", "bot stay c"}));
}

TEST_F(PhysicsTest, NoStepWhileTheTimeScaleIsZero) {
    Make("zone", Vec3(0), true);
    Make("ball", Vec3(0), false);
    // The scale is static and not part of the engine object, so it is set back to 1 below, which
    // also lets the last check step again.
    Time::SetTimeScale(0);
    EXPECT_EQ(Frame(), kNothing);
    Time::SetTimeScale(1);
    // The overlap existed all along, but the first step to run is the one that reports its enter.
    EXPECT_EQ(Frame().size(), 4u);
}

TEST_F(PhysicsTest, ContactsGoOnWhenTheWorldOutgrowsItsRoom) {
    GameObject* field = &Make("field", Vec3(0), true, false)->gameObject();
    // 60 wide and 200 long, enough to hold every ball placed below, so the number of contacts
    // equals the number of balls.
    field->GetComponent<BoxCollider>()->size = Vec3(60, 1, 200);
    // Lays balls in rows of 25, two units apart, so radii of 0.5 leave them clear of one another.
    // Ball 0 stands at (-24, 0), ball 24 at (24, 0) and ball 25 starts the next row at z 2.
    auto place = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            Make<SphereCollider>("bot", Vec3((i % 25) * 2 - 24, 0, (i / 25) * 2), false, false);
    };
    place(0, 600);
    Frame();
    ASSERT_EQ(e.physics.contactCount(), 600u);

    place(600, 1200);
    int enters = 0;
    // Added only now, so the first 600 enters went unheard. Balls that lost their contact when the
    // world grew would enter again and push the count past 600.
    field->AddComponent<ContactLog>();
    for (const auto& call : Frame())
        enters += call.rfind("field enter", 0) == 0;
    EXPECT_EQ(enters, 600) << "the first 600 go on without a new enter";
    EXPECT_EQ(e.physics.contactCount(), 1200u);
    // Aims at the very last ball: 1199 is column 24 and row 47, so x 24 and z 94. Triggers are
    // ignored, because the field's top is at 0.5 as well and would answer in the ball's place.
    const auto hit = Physics::Raycast(Vec3(24, 5, 94), Vec3(0, -1, 0), 10, Physics::kAllLayers,
                                      TriggerQuery::Ignore);
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(hit->point.y, 0.5f, 1e-3f);

    // Most of it destroyed at once: the rest goes on quietly.
    for (GameObject* o : e.scene.Roots())
        if (o->name == "bot" && o->transform().localPosition().z > 8)
            e.scene.Destroy(o);
    e.scene.FlushDestroyed();
    const Calls calls = Frame();
    // The rows at z 0, 2, 4, 6 and 8 remain, five times 25 balls. They go on with a plain stay
    // each, and the destroyed ones leave no exits behind.
    EXPECT_EQ(calls.size(), 125u);
    EXPECT_TRUE(std::all_of(calls.begin(), calls.end(),
                            [](const std::string& c) { return c == "field stay bot"; }));
}

// Takes a full size and stores half of it, as Volume wants half extents. The last two values,
// radius and half length, mean nothing for a box and are zero.
Volume Box(const Vec3& c, const Vec3& size, const Quat& r = Quat(1, 0, 0, 0)) {
    return {ColliderShape::Kind::Box, c, r, size * 0.5f, 0, 0};
}
Volume Ball(const Vec3& c, float radius) {
    return {ColliderShape::Kind::Sphere, c, Quat(1, 0, 0, 0), Vec3(0), radius, 0};
}
// The half length runs from the centre to the middle of a cap, so the radius comes on top: radius
// 0.5 with half length 1 reaches 1.5 from the centre.
Volume Pill(const Vec3& c, float radius, float halfLength, const Quat& r = Quat(1, 0, 0, 0)) {
    return {ColliderShape::Kind::Capsule, c, r, Vec3(0), radius, halfLength};
}

TEST(PhysicsVolume, OverlapsAreExactForEveryPairOfShapes) {
    const Quat yaw45 = math::Euler(0, 45, 0), roll45 = math::Euler(0, 0, 45);
    // A capsule's axis is y; a quarter turn about z lays it along x.
    const Quat lying = math::Euler(0, 0, 90);
    const float diag = std::sqrt(0.5f);  // centre to edge of a unit box turned 45 degrees
    struct Case {
        const char* name;
        Volume a, b;
        bool overlaps;
    };
    // Most cases sit 0.01 either side of touching, so a bounding-box answer would fail. The ball
    // off the corner shows it: it is 0.36 beyond the corner in x and in y, 0.509 away in a
    // straight line, just more than its radius of 0.5. Exact touching counts as an overlap.
    const Case cases[] = {
        {"boxes face to face", Box(Vec3(0), Vec3(1)), Box(Vec3(1, 0, 0), Vec3(1)), true},
        {"boxes a hair apart", Box(Vec3(0), Vec3(1)), Box(Vec3(1.01f, 0, 0), Vec3(1)), false},
        {"corner into a face", Box(Vec3(0), Vec3(1)),
         Box(Vec3(0.5f + diag - 0.01f, 0, 0), Vec3(1), yaw45), true},
        {"corner short of a face", Box(Vec3(0), Vec3(1)),
         Box(Vec3(0.5f + diag + 0.01f, 0, 0), Vec3(1), yaw45), false},
        // Crossed edges: only the axis across both edges separates these.
        {"edges crossing", Box(Vec3(0), Vec3(1), roll45),
         Box(Vec3(2 * diag - 0.01f, 0, 0), Vec3(1), yaw45), true},
        {"edges passing", Box(Vec3(0), Vec3(1), roll45),
         Box(Vec3(2 * diag + 0.01f, 0, 0), Vec3(1), yaw45), false},
        {"ball deep in a long thin box", Box(Vec3(0), Vec3(1, 1, 10000)),
         Ball(Vec3(0, 0, 4700), 0.5f), true},
        {"ball beside a box", Box(Vec3(0), Vec3(1)), Ball(Vec3(0.99f, 0, 0), 0.5f), true},
        {"ball off a box corner", Box(Vec3(0), Vec3(1)), Ball(Vec3(0.86f, 0.86f, 0), 0.5f), false},
        {"capsule lying on a box by its middle", Box(Vec3(0), Vec3(1)),
         Pill(Vec3(0, 0.74f, 0), 0.25f, 5, lying), true},
        {"capsule lying above a box", Box(Vec3(0), Vec3(1)),
         Pill(Vec3(0, 0.76f, 0), 0.25f, 5, lying), false},
        {"capsule end into a box", Box(Vec3(0), Vec3(1)), Pill(Vec3(0, 1.49f, 0), 0.25f, 0.75f),
         true},
        {"balls just touching", Ball(Vec3(0), 0.5f), Ball(Vec3(1, 0, 0), 0.5f), true},
        {"ball by a capsule's side", Pill(Vec3(0), 0.5f, 1), Ball(Vec3(0.9f, 0.9f, 0), 0.5f), true},
        {"ball past a capsule's end", Pill(Vec3(0), 0.5f, 1), Ball(Vec3(0, 2.1f, 0), 0.5f), false},
        {"capsules crossing", Pill(Vec3(0), 0.25f, 2), Pill(Vec3(0, 0, 0.49f), 0.25f, 2, lying),
         true},
        {"capsules passing", Pill(Vec3(0), 0.25f, 2), Pill(Vec3(0, 0, 0.51f), 0.25f, 2, lying),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Asked both ways round, since each pair of different shapes could be handled by separate
        // code for either order.
        EXPECT_EQ(c.a.Overlaps(c.b), c.overlaps);
        EXPECT_EQ(c.b.Overlaps(c.a), c.overlaps);
    }
}

TEST(PhysicsVolume, RaysEnterAtTheSurfaceAndNeverFromInside) {
    struct Case {
        const char* name;
        Volume v;
        Vec3 origin, dir;
        float maxDistance;
        // Empty when the ray should miss, which includes starting inside the shape and a surface
        // beyond maxDistance.
        std::optional<float> distance;
        // Zero means not checked. The ray onto the turned box meets an edge, where two faces share
        // the point and either normal would do.
        Vec3 normal;
    };
    const Vec3 down(0, -1, 0);
    // The turned box has its edge 0.707 above the centre, so a ray from y 5 travels 4.293. The box
    // out of reach has its top at distance 4 and a limit of 3.9. The capsule seen from inside
    // starts at y 1.2, within a cap that ends at 1.5.
    const Case cases[] = {
        {"box top", Box(Vec3(0), Vec3(2)), Vec3(0.5f, 5, 0), down, 10, 4, Vec3(0, 1, 0)},
        {"turned box edge", Box(Vec3(0), Vec3(1), math::Euler(0, 0, 45)), Vec3(0, 5, 0), down, 10,
         5 - std::sqrt(0.5f), Vec3(0)},
        {"box out of reach", Box(Vec3(0), Vec3(2)), Vec3(0, 5, 0), down, 3.9f, std::nullopt,
         Vec3(0)},
        {"from inside a box", Box(Vec3(0), Vec3(2)), Vec3(0), down, 10, std::nullopt, Vec3(0)},
        {"ball", Ball(Vec3(0, 0, 3), 1), Vec3(0), Vec3(0, 0, 1), 10, 2, Vec3(0, 0, -1)},
        {"ball behind", Ball(Vec3(0, 0, -3), 1), Vec3(0), Vec3(0, 0, 1), 10, std::nullopt, Vec3(0)},
        {"capsule side", Pill(Vec3(0), 0.5f, 1), Vec3(5, 0.8f, 0), Vec3(-1, 0, 0), 10, 4.5f,
         Vec3(1, 0, 0)},
        {"capsule cap", Pill(Vec3(0), 0.5f, 1), Vec3(0, 5, 0), down, 10, 3.5f, Vec3(0, 1, 0)},
        {"from inside a capsule", Pill(Vec3(0), 0.5f, 1), Vec3(0, 1.2f, 0), down, 10, std::nullopt,
         Vec3(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto hit = c.v.Raycast(c.origin, c.dir, c.maxDistance);
        // Stops the test on a mismatch, so that past the next check both optionals are known to
        // hold a value.
        ASSERT_EQ(hit.has_value(), c.distance.has_value());
        if (!hit)
            continue;
        EXPECT_NEAR(hit->distance, *c.distance, 1e-4f);
        if (c.normal != Vec3(0)) {
            EXPECT_LT(glm::length(hit->normal - c.normal), 1e-4f);
        }
    }
}

// The position after each frame plus the final velocity, copied out so that they outlive the
// engine that produced them.
struct FallResult {
    std::vector<Vec3> path;
    Vec3 velocity;
};

// A ball dropped from 5 m onto a static ground box whose top is at y = 0.
FallResult DropBall(int frames) {
    // A new engine per call, which lets the caller run the same drop twice and compare the two
    // paths for equality.
    Engine e;
    e.log.SetEcho(false);
    GameObject* ground = e.scene.CreateObject("ground");
    ground->transform().SetLocalPosition(Vec3(0, -0.5f, 0));
    ground->AddComponent<BoxCollider>()->size = Vec3(20, 1, 20);
    GameObject* ball = e.scene.CreateObject("ball");
    ball->transform().SetLocalPosition(Vec3(0, 5, 0));
    ball->AddComponent<SphereCollider>()->radius = 0.5f;
    auto* rb = ball->AddComponent<Rigidbody>();
    FallResult r;
    for (int i = 0; i < frames; ++i) {
        e.Frame(1.0 / 60);
        // Entry i holds the position after i + 1 frames, so path[29] is the state after half a
        // second.
        r.path.push_back(ball->transform().position());
    }
    r.velocity = rb->velocity();
    return r;
}

TEST_F(PhysicsTest, ADynamicBodyFallsUnderGravityAndComesToRestOnTheGround) {
    // Three seconds. The fall of 4.5 units from y 5 to resting height takes a little under one,
    // which leaves two to settle.
    const FallResult r = DropBall(180);
    // Free fall at first: y = 5 - g t^2 / 2 (within one step's integration error).
    EXPECT_NEAR(r.path[29].y, 5 - 0.5f * 9.81f * 0.25f, 0.1f);
    // The ball's centre rests one radius above the ground.
    EXPECT_NEAR(r.path.back().y, 0.5f, 0.02f);
    EXPECT_NEAR(r.path.back().x, 0, 1e-4f);
    EXPECT_LT(glm::length(r.velocity), 0.05f);
    EXPECT_EQ(DropBall(180).path, r.path) << "the same frames must give the same path";
}

TEST_F(PhysicsTest, AKnockedKinematicBotFliesAndLandsOnTheGround) {
    GameObject* ground = &Make("ground", Vec3(0, -0.5f, 0), false, false)->gameObject();
    ground->GetComponent<BoxCollider>()->size = Vec3(10, 1, 400);  // a runner track
    auto* capsule = Make<CapsuleCollider>("bot", Vec3(0, 1, 150), false, false);
    GameObject& bot = capsule->gameObject();
    auto* rb = bot.AddComponent<Rigidbody>();
    rb->isKinematic = true;
    // Keeps the capsule upright through the landing; the last check compares its rotation with
    // identity exactly.
    rb->freezeRotation = true;

    // Kinematic: carried by its transform only, never by gravity.
    bot.transform().SetLocalPosition(Vec3(0, 3, 150));
    for (int i = 0; i < 10; ++i)
        Frame();
    // Exact equality: in ten frames neither gravity nor the simulation may write to a kinematic
    // body's transform.
    EXPECT_EQ(bot.transform().position(), Vec3(0, 3, 150));
    rb->AddForce(Vec3(0, 100, 0), ForceMode::VelocityChange);
    // A kinematic body takes no force, and the push is not stored up for later either, or it would
    // add 100 to the launch below.
    EXPECT_EQ(rb->velocity(), Vec3(0));

    // Knocked far from the middle of the long ground.
    bot.transform().SetLocalPosition(Vec3(0, 1, 150));
    // Must come before the impulse, which a body that is still kinematic would ignore.
    rb->isKinematic = false;
    rb->AddForce(Vec3(3, 5, 0), ForceMode::Impulse);
    float highest = 0;
    // Four seconds, room for the flight and for coming to rest. At a mass of 1 the upward 5 would
    // lift the bot by 25 / (2 x 9.81), about 1.27, to a height of 2.27.
    for (int i = 0; i < 240; ++i) {
        Frame();
        highest = std::max(highest, bot.transform().position().y);
    }
    EXPECT_GT(highest, 2);
    EXPECT_NEAR(bot.transform().position().y, 1, 0.02f);  // standing on its capsule end
    EXPECT_GT(bot.transform().position().x, 1);
    EXPECT_EQ(bot.transform().rotation(), Quat(1, 0, 0, 0));
}

TEST_F(PhysicsTest, ForceModesChangeTheVelocityAsTheirUnitsSay) {
    struct Case {
        ForceMode mode;
        float amount;
        float expectedSpeed;  // after one 1/60 s step, mass 2
    };
    // Each amount is chosen to give 1 m/s. Force: 120 / 2 / 60. Acceleration: 60 / 60, without the
    // mass. Impulse: 2 / 2, without the time. VelocityChange: 1 as it stands.
    const Case cases[] = {
        {ForceMode::Force, 120, 1},
        {ForceMode::Acceleration, 60, 1},
        {ForceMode::Impulse, 2, 1},
        {ForceMode::VelocityChange, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        Engine local;
        local.log.SetEcho(false);
        GameObject* o = local.scene.CreateObject("o");
        o->AddComponent<SphereCollider>();
        auto* rb = o->AddComponent<Rigidbody>();
        // Without this, falling would add a second velocity to the one under test.
        rb->useGravity = false;
        rb->mass = 2;
        rb->AddForce(Vec3(c.amount, 0, 0), c.mode);
        local.Frame(1.0 / 60);
        EXPECT_NEAR(rb->velocity().x, c.expectedSpeed, 1e-4f);
        // The step moves the body with the velocity it has just gained; moving with the old one
        // would leave x at 0 after the first frame.
        EXPECT_NEAR(o->transform().position().x, c.expectedSpeed / 60, 1e-4f);
        local.Frame(1.0 / 60);
        EXPECT_NEAR(rb->velocity().x, c.expectedSpeed, 1e-4f) << "a force lasts one step";
    }
}

TEST_F(PhysicsTest, ABodyOutOfTheSimulationKeepsItsVelocityAndDropsItsForces) {
    // A body moving at 1 m/s along x without gravity; between steps a case switches it out of
    // the simulation in some way, gives it a force, and brings it back.
    struct Case {
        const char* name;
        // False covers a body given a velocity and switched out before the simulation has seen it,
        // so that velocity has to be kept somewhere outside the simulation.
        bool steppedFirst;  // simulated for a step before it is switched out
        std::function<void(Rigidbody&, bool out)> switchOut;
    };
    const Case cases[] = {
        {"disabled", true, [](Rigidbody& rb, bool out) { rb.SetEnabled(!out); }},
        {"disabled before its first step", false,
         [](Rigidbody& rb, bool out) { rb.SetEnabled(!out); }},
        {"its object deactivated", true,
         [](Rigidbody& rb, bool out) { rb.gameObject().SetActive(!out); }},
        {"its parent deactivated", true,
         [](Rigidbody& rb, bool out) { rb.transform().parent()->gameObject().SetActive(!out); }},
        {"kinematic", true, [](Rigidbody& rb, bool out) { rb.isKinematic = out; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine local;
        local.log.SetEcho(false);
        GameObject* parent = local.scene.CreateObject("parent");
        GameObject* o = local.scene.CreateObject("o", &parent->transform());
        o->AddComponent<SphereCollider>();
        auto* rb = o->AddComponent<Rigidbody>();
        rb->useGravity = false;
        rb->mass = 2;
        // Set before the first step. In the case that is switched out straight away it is the only
        // source of the speed expected at the end.
        rb->SetVelocity(Vec3(1, 0, 0));
        float x = 0;
        if (c.steppedFirst) {
            local.Frame(1.0 / 60);
            // Remembered as the place where the body must wait. In the case without a first step
            // it stays 0, the starting position.
            x = o->transform().position().x;
            EXPECT_NEAR(x, 1.0f / 60, 1e-4f);
        }
        c.switchOut(*rb, true);
        // Kinematic bodies take no force at all; the others keep it until the next step,
        // which drops it while they are out.
        rb->AddForce(Vec3(600, 0, 0), ForceMode::Force);
        // Several frames, so the force is dropped while the body is out. Applied on return it
        // would add 600 / 2 / 60, or 5 m/s, and the speed would read 6 instead of 1.
        for (int i = 0; i < 3; ++i)
            local.Frame(1.0 / 60);
        // Exact, as the body must not be moved at all while it is out.
        EXPECT_EQ(o->transform().position().x, x) << "out of the simulation, it stays put";
        c.switchOut(*rb, false);
        local.Frame(1.0 / 60);
        EXPECT_NEAR(rb->velocity().x, 1, 1e-4f) << "back at the speed it left with";
        EXPECT_NEAR(o->transform().position().x, x + 1.0f / 60, 1e-4f);
    }
}

TEST_F(PhysicsTest, RaycastsKeepToTheLayerMaskTheDistanceAndTheTriggerFlag) {
    // Along +z from the origin: a trigger at 3, a box on layer 0 at 5, a box on layer 8 at 10.
    Make("trigger", Vec3(0, 0, 3.5f), true, false);
    Make("near", Vec3(0, 0, 5.5f), false, false);
    // The layer is changed after the collider was created, and the query has to go by the new
    // value.
    Make("far", Vec3(0, 0, 10.5f), false, false)->gameObject().layer = 8;
    struct Case {
        int mask;
        float maxDistance;
        TriggerQuery triggers;
        const char* hit;  // nullptr: nothing
        float distance;
    };
    // The boxes are centred half a unit behind the stated distances, so their near faces lie at 3,
    // 5 and 10. A limit of 9.5 therefore stops short of the far box and 2.5 short of the trigger.
    const Case cases[] = {
        {Physics::kAllLayers, Physics::kInfinity, TriggerQuery::UseGlobal, "trigger", 3},
        {Physics::kAllLayers, Physics::kInfinity, TriggerQuery::Ignore, "near", 5},
        {1 << 8, Physics::kInfinity, TriggerQuery::UseGlobal, "far", 10},
        {1 << 8, 9.5f, TriggerQuery::UseGlobal, nullptr, 0},
        {1 << 3, Physics::kInfinity, TriggerQuery::UseGlobal, nullptr, 0},
        {Physics::kAllLayers, 2.5f, TriggerQuery::Collide, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask " << c.mask << " within " << c.maxDistance);
        // The direction has length 2 on purpose: distances and the limit are in world units, so
        // the trigger is reported at 3 and not at 1.5.
        const auto hit =
            Physics::Raycast(Vec3(0), Vec3(0, 0, 2), c.maxDistance, c.mask, c.triggers);
        ASSERT_EQ(hit.has_value(), c.hit != nullptr);
        if (!hit)
            continue;
        EXPECT_EQ(hit->collider->gameObject().name, c.hit);
        EXPECT_NEAR(hit->distance, c.distance, 1e-3f);
        EXPECT_NEAR(hit->point.z, c.distance, 1e-3f);
        // The normal points back against the ray, out of the face that was hit.
        EXPECT_NEAR(hit->normal.z, -1, 1e-3f);
    }
    // Changes what UseGlobal means. The call below leaves the trigger argument at its default, so
    // the trigger at 3 is passed over and the box at 5 answers.
    Physics::SetQueriesHitTriggers(false);
    EXPECT_EQ(Physics::Raycast(Vec3(0), Vec3(0, 0, 1))->collider->gameObject().name, "near");
}

TEST_F(PhysicsTest, RaycastsAndContactsMeetCollidersWhereTheirTransformsAreNow) {
    Make("zone", Vec3(0, 0, 20), true);
    auto* bot = Make<CapsuleCollider>("bot", Vec3(0), false);
    // Kinematic, so the bot stays where the test puts it and does not fall between the two steps.
    bot->gameObject().AddComponent<Rigidbody>()->isKinematic = true;
    Frame();
    ASSERT_TRUE(Physics::Raycast(Vec3(0, 5, 0), Vec3(0, -1, 0)).has_value());

    // Moved after the last step: the query sees the new pose, and so does the next step.
    bot->transform().SetLocalPosition(Vec3(0, 0, 20));
    // No frame has run since the move, so the query itself has to bring the collider's pose up to
    // date before it answers.
    EXPECT_FALSE(Physics::Raycast(Vec3(0, 5, 0), Vec3(0, -1, 0)).has_value());
    // The zone's box stands at the same spot; ignoring triggers leaves the bot as the only
    // possible answer.
    const auto hit = Physics::Raycast(Vec3(0, 5, 20), Vec3(0, -1, 0), 10, Physics::kAllLayers,
                                      TriggerQuery::Ignore);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->collider, bot);
    EXPECT_NEAR(hit->distance, 4, 1e-3f);  // capsule top at y = 1
    EXPECT_EQ(Frame(),
              (Calls{"zone enter bot", "bot enter zone", "zone stay bot", "bot stay zone"}));
    // The step reads the pose of a kinematic body and must not write an older one back over the
    // move.
    EXPECT_EQ(bot->transform().position(), Vec3(0, 0, 20));
}

}  // namespace
}  // namespace cf
