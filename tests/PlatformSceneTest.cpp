/*
 * Checks object and behaviour lifecycles by recording calls and comparing them with exact
 * sequences. Probe behaviours, the Ticker routine and some engine callbacks append to the global
 * gCalls, and Take hands the list over and empties it, so a comparison covers what happened since
 * the previous Take; a bare Take discards setup calls. gHook runs inside a handler once its call
 * is recorded, which lets a test create, disable or destroy things in the middle of a frame. The
 * PlatformScene fixture supplies a new Engine for each test and resets both globals. The tests go
 * from creation, spawning and activation to destruction and the order of what is left.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/Math3D.h"
#include "platform/Template.h"
#include "platform/Time.h"

namespace cf {
namespace {

using Calls = std::vector<std::string>;

// One list for behaviours, routines and callbacks, so their order relative to one another shows.
Calls gCalls;
// Runs after each recorded call, so a case can act from inside a handler.
std::function<void(Behaviour&, const std::string&)> gHook;

// Records every lifecycle call as "<object>.<call>".
class Probe : public Behaviour {
  public:
    Probe() {
        // Invoke takes a method by name, so Ping is registered here for the test that calls
        // Invoke("Ping", 0).
        RegisterMethod("Ping", [this] { Note("Ping"); });
    }
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }

    // The entry goes in before the hook runs, so whatever the hook sets off is listed after the
    // call that caused it. Notes can nest: a hook that adds a probe brings that probe's Awake back
    // in here before the outer call returns.
    void Note(const std::string& call) {
        const std::string entry = Label() + "." + call;
        gCalls.push_back(entry);
        if (gHook)
            gHook(*this, entry);
    }

  protected:
    // Virtual so that two probes on one object can be told apart, as in "a.Awake" and "a#2.Awake".
    virtual std::string Label() const { return gameObject().name; }
};

// A second probe type, so one object can carry two.
class OtherProbe : public Probe {
  protected:
    std::string Label() const override { return gameObject().name + "#2"; }
};

// Switches itself off in its constructor, before it is attached, so OnEnable is held back from the
// very start.
class DisabledProbe : public Probe {
  public:
    DisabledProbe() { enabled_ = false; }
};

// Records nothing, so it can be added or looked up without disturbing the expected calls.
struct Marker : Component {};

// The name is taken by value because the coroutine outlives the call that made it; a reference to
// the caller's temporary string would dangle after the first wait. The loop has no end of its own,
// so a handle that stops running means something else stopped the routine.
Routine Ticker(std::string name) {
    for (;;) {
        co_await NextFrame{};
        gCalls.push_back(name + ".tick");
    }
}

class PlatformScene : public ::testing::Test {
  protected:
    PlatformScene() {
        e.log.SetEcho(false);
        gCalls.clear();
        gHook = nullptr;
    }
    // Hooks capture a test's locals by reference, and those locals are gone by now. The hook is
    // cleared before the member e is destroyed, so a handler run during that teardown cannot reach
    // them.
    ~PlatformScene() override { gHook = nullptr; }

    Calls Take() {
        Calls out;
        out.swap(gCalls);
        return out;
    }
    void Frame() { e.Frame(1.0 / 60); }
    // Awake and OnEnable are recorded during this call when the new object is active in the
    // hierarchy.
    Probe* Make(const std::string& name, Transform* parent = nullptr) {
        return e.scene.CreateObject(name, parent)->AddComponent<Probe>();
    }

    Engine e;
};

// ---- creation and the first frames ----------------------------------------------------------

TEST_F(PlatformScene, CreationAwakesAndEnablesThenStartRunsOnceBeforeTheFirstUpdate) {
    GameObject* o = e.scene.CreateObject("a");
    EXPECT_TRUE(o->activeInHierarchy());
    auto* p = o->AddComponent<Probe>();
    o->AddComponent<OtherProbe>();
    // Handlers run inside AddComponent, so the first probe is fully enabled before the second one
    // awakes.
    EXPECT_EQ(Take(), (Calls{"a.Awake", "a.OnEnable", "a#2.Awake", "a#2.OnEnable"}));
    EXPECT_TRUE(p->awoken());
    EXPECT_FALSE(p->started());

    Frame();
    // The Starts of both probes come before the first Update, rather than pairing up per probe.
    EXPECT_EQ(Take(), (Calls{"a.Start", "a#2.Start", "a.Update", "a#2.Update"}));
    Frame();
    EXPECT_EQ(Take(), (Calls{"a.Update", "a#2.Update"}));
}

TEST_F(PlatformScene, FrameRunsItsStepsInOrder) {
    e.physicsStep = [](float dt) {
        // Keeps four characters of the six-decimal text, so 0.050000 becomes "0.05".
        gCalls.push_back("physics " + std::to_string(dt).substr(0, 4));
    };
    e.render = [] { gCalls.push_back("render"); };
    float startDelta = -1, startClock = -1;
    bool startSawPress = false;
    // Samples the clock and the input from within Start, which must already see the values of the
    // frame it runs in.
    gHook = [&](Behaviour& b, const std::string& call) {
        if (call == "a.Awake") {
            b.StartCoroutine(Ticker("a"));
            b.Invoke("Ping", 0);
        } else if (call == "a.Start") {
            startDelta = Time::deltaTime();
            startClock = Time::time();
            startSawPress = Input::GetMouseButtonDown(0);
        }
    };
    Make("a");
    Probe* d = Make("d");
    // Marked for destruction before its first frame, d still starts and updates in that frame. It
    // goes after the routines and invoked methods have run, and before render.
    e.scene.Destroy(&d->gameObject());
    Take();

    // Half speed turns the 0.1 s frame into 0.05 s. As this is the first frame, the clock equals
    // the delta.
    e.time.scale = 0.5f;
    e.input.FeedPress(Vec2(3, 4));
    e.Frame(0.1);
    EXPECT_EQ(Take(), (Calls{"a.Start", "d.Start", "physics 0.05", "a.Update", "d.Update", "a.tick",
                             "a.Ping", "d.OnDisable", "d.OnDestroy", "render"}));
    EXPECT_FLOAT_EQ(startDelta, 0.05f);
    EXPECT_FLOAT_EQ(startClock, 0.05f);
    EXPECT_TRUE(startSawPress);
}

TEST_F(PlatformScene, BehaviourAddedDuringUpdateStartsNextFrame) {
    int updates = 0;
    gHook = [&](Behaviour& b, const std::string& call) {
        // Acts on the first Update alone; otherwise every frame would add another b.
        if (call == "a.Update" && ++updates == 1)
            Make("b", &b.transform());
    };
    Make("a");
    Take();
    Frame();
    EXPECT_EQ(Take(), (Calls{"a.Start", "a.Update", "b.Awake", "b.OnEnable"}));
    Frame();
    // b awoke inside a.Update, too late for that frame's Starts. Now its Start comes ahead of
    // a.Update, though a is older, because Starts go before Updates.
    EXPECT_EQ(Take(), (Calls{"b.Start", "a.Update", "b.Update"}));
}

TEST_F(PlatformScene, BehaviourThatStartsDisabledAwakesButStartsOnlyOnceEnabled) {
    auto* p = e.scene.CreateObject("a")->AddComponent<DisabledProbe>();
    EXPECT_EQ(Take(), (Calls{"a.Awake"}));
    // Two frames, to show that Start is withheld and not just one frame late.
    Frame();
    Frame();
    EXPECT_EQ(Take(), Calls{});
    p->SetEnabled(true);
    EXPECT_EQ(Take(), (Calls{"a.OnEnable"}));
    Frame();
    EXPECT_EQ(Take(), (Calls{"a.Start", "a.Update"}));
}

TEST_F(PlatformScene, TurnedOffDuringAwakeGetsNeitherOnEnableNorOnDisable) {
    struct Case {
        const char* name;
        std::function<void(Behaviour&)> off, on;
    };
    const std::vector<Case> cases = {
        {"disabled", [](Behaviour& b) { b.SetEnabled(false); },
         [](Behaviour& b) { b.SetEnabled(true); }},
        {"deactivated", [](Behaviour& b) { b.gameObject().SetActive(false); },
         [](Behaviour& b) { b.gameObject().SetActive(true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Turns the behaviour off while Awake is still running, before OnEnable is due. As it was
        // not yet enabled, OnDisable must not follow either.
        gHook = [&](Behaviour& b, const std::string& call) {
            if (call == "a.Awake")
                c.off(b);
        };
        Probe* p = Make("a");
        EXPECT_EQ(Take(), (Calls{"a.Awake"}));
        gHook = nullptr;
        Frame();
        c.on(*p);
        Frame();
        EXPECT_EQ(Take(), (Calls{"a.OnEnable", "a.Start", "a.Update"}));
        // Clears the scene for the next case; the probe still gets an Update in the frame that
        // removes it.
        e.scene.Destroy(&p->gameObject());
        Frame();
        EXPECT_EQ(Take(), (Calls{"a.Update", "a.OnDisable", "a.OnDestroy"}));
    }
}

// A probe with data fields, to see what a spawn has applied by the time Awake runs.
class SpawnProbe : public Probe {
  public:
    int hp = 1;
    Ref<GameObject> target;
    // The names given here are the keys used in the field data passed to Desc.
    static void Describe(Fields<SpawnProbe>& f) {
        f.Field("hp", &SpawnProbe::hp, "hit points");
        f.Field("target", &SpawnProbe::target, "an object of the same spawn");
    }
    // Replaces the plain Awake entry with one that shows the field values at that moment. Reading
    // target->name also proves that the reference already leads to an object.
    void Awake() override {
        Note("Awake hp=" + std::to_string(hp) + " target=" + (target ? target->name : "none"));
    }
};

// Takes the address of type, so pass one that outlives the description, such as the reference
// returned by Register.
ObjectDesc Desc(const std::string& name, const ComponentType& type, nlohmann::ordered_json fields,
                std::vector<ObjectDesc> children = {}) {
    ObjectDesc d;
    d.name = name;
    d.components.push_back({&type, std::move(fields), ""});
    d.children = std::move(children);
    return d;
}

TEST_F(PlatformScene, SpawnAppliesFieldsAndResolvesReferencesBeforeAwake) {
    const ComponentType& type =
        ComponentRegistry::Global().Register<SpawnProbe>("PlatformTestSpawnProbe", "test probe");
    ObjectDesc off = Desc("Off", type, {{"hp", 9}});
    off.active = false;
    Template t;
    // Target paths start at the root of the spawn, not at the object holding the field: "." on
    // Leaf leads to Root, and "Child/Leaf" on Root leads to Leaf.
    t.roots.push_back(
        Desc("Root", type, {{"hp", 5}, {"target", "Child/Leaf"}},
             {Desc("Child", type, {}, {Desc("Leaf", type, {{"target", "."}})}), off}));
    t.roots[0].position = Vec3(1, 2, 3);

    GameObject* holder = e.scene.CreateObject("holder");
    holder->transform().SetLocalPosition(Vec3(10, 0, 0));
    GameObject* root = e.scene.Spawn(t, &holder->transform());
    ASSERT_NE(root, nullptr);
    // Root names Leaf before Leaf has awoken, so the whole tree must be built and its references
    // resolved before the first Awake. Child was given no fields and keeps the default hp of 1.
    // Off is inactive and stays silent.
    EXPECT_EQ(Take(),
              (Calls{"Root.Awake hp=5 target=Leaf", "Root.OnEnable", "Child.Awake hp=1 target=none",
                     "Child.OnEnable", "Leaf.Awake hp=1 target=Root", "Leaf.OnEnable"}));
    EXPECT_EQ(root->transform().parent(), &holder->transform());
    // The holder's (10, 0, 0) plus the root's local (1, 2, 3).
    EXPECT_EQ(root->transform().position(), Vec3(11, 2, 3));
    GameObject& offObject = root->transform().Find("Off")->gameObject();
    EXPECT_FALSE(offObject.activeInHierarchy());
    offObject.SetActive(true);
    // The hp of 9 was applied during the spawn, although Awake had to wait for activation.
    EXPECT_EQ(Take(), (Calls{"Off.Awake hp=9 target=none", "Off.OnEnable"}));

    // Placed at a world pose: only the root moves.
    GameObject* placed =
        e.scene.Spawn(t, Vec3(0, 0, 5), math::Euler(0, 90, 0), &holder->transform());
    Take();
    // The pose is in world space, so the holder's offset of 10 is not added.
    EXPECT_EQ(placed->transform().position(), Vec3(0, 0, 5));
    // Child and Leaf were given no position of their own, so Leaf must coincide with the root; the
    // tolerance absorbs rounding from the 90 degree turn.
    const Vec3 leaf = placed->transform().Find("Child/Leaf")->position();
    EXPECT_NEAR(glm::length(leaf - Vec3(0, 0, 5)), 0.0f, 1e-5f);
}

// ---- activation -----------------------------------------------------------------------------

TEST_F(PlatformScene, InactiveObjectsAwakeWhenFirstActivated) {
    GameObject* p = e.scene.CreateObject("p");
    p->SetActive(false);
    p->AddComponent<Probe>();
    GameObject* c = e.scene.CreateObject("c", &p->transform());
    c->AddComponent<Probe>();
    // c's own flag is still on; its parent is what keeps it inactive.
    EXPECT_TRUE(c->activeSelf());
    EXPECT_FALSE(c->activeInHierarchy());
    Frame();
    EXPECT_EQ(Take(), Calls{});

    p->SetActive(true);
    EXPECT_TRUE(c->activeInHierarchy());
    EXPECT_EQ(Take(), (Calls{"p.Awake", "p.OnEnable", "c.Awake", "c.OnEnable"}));

    // Deactivated again before its first frame: Start waits for the next activation.
    p->SetActive(false);
    EXPECT_EQ(Take(), (Calls{"p.OnDisable", "c.OnDisable"}));
    Frame();
    EXPECT_EQ(Take(), Calls{});
    p->SetActive(true);
    Frame();
    // Awake is not repeated, but the Start still owed from the first activation runs now.
    EXPECT_EQ(Take(),
              (Calls{"p.OnEnable", "c.OnEnable", "p.Start", "c.Start", "p.Update", "c.Update"}));
}

// One way of making an object inactive, with its undo. Both functions receive the object, its
// parent and a spare object, and use the ones they need.
struct ActivationCase {
    const char* name;
    std::function<void(GameObject&self, GameObject&parent, GameObject&spare)> deactivate,
        reactivate;
};

TEST_F(PlatformScene, DeactivationCallsOnDisableAndStopsRoutinesReactivationCallsOnEnable) {
    const std::vector<ActivationCase> cases = {
        {"self", [](GameObject& s, GameObject&, GameObject&) { s.SetActive(false); },
         [](GameObject& s, GameObject&, GameObject&) { s.SetActive(true); }},
        {"parent", [](GameObject&, GameObject& p, GameObject&) { p.SetActive(false); },
         [](GameObject&, GameObject& p, GameObject&) { p.SetActive(true); }},
        {"moved under an inactive object",
         [](GameObject& s, GameObject&, GameObject& spare) {
             // The spare goes inactive first, so it is the move itself that deactivates the
             // object.
             spare.SetActive(false);
             s.transform().SetParent(&spare.transform());
         },
         [](GameObject& s, GameObject& p, GameObject&) {
             // Moving back under the active parent is enough; the spare stays inactive.
             s.transform().SetParent(&p.transform());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* parent = e.scene.CreateObject("p");
        GameObject* spare = e.scene.CreateObject("spare");
        Probe* probe = Make("a", &parent->transform());
        GameObject& self = probe->gameObject();
        const RoutineHandle h = probe->StartCoroutine(Ticker("a"));
        Frame();
        EXPECT_EQ(Take(), (Calls{"a.Awake", "a.OnEnable", "a.Start", "a.Update", "a.tick"}));

        c.deactivate(self, *parent, *spare);
        EXPECT_FALSE(self.activeInHierarchy());
        EXPECT_FALSE(probe->isActiveAndEnabled());
        EXPECT_EQ(Take(), (Calls{"a.OnDisable"}));
        EXPECT_FALSE(h.IsRunning());
        Frame();
        EXPECT_EQ(Take(), Calls{});

        c.reactivate(self, *parent, *spare);
        EXPECT_TRUE(self.activeInHierarchy());
        EXPECT_EQ(Take(), (Calls{"a.OnEnable"}));
        Frame();
        EXPECT_EQ(Take(), (Calls{"a.Update"}));  // no second Awake or Start, and no routine

        // Removes this case's objects so the next one starts with an empty scene, and the Take
        // after the frame drops their last calls.
        e.scene.Destroy(parent);
        e.scene.Destroy(spare);
        Frame();
        Take();
    }
}

TEST_F(PlatformScene, DisablingABehaviourKeepsItsRoutinesRunning) {
    Probe* p = Make("a");
    const RoutineHandle h = p->StartCoroutine(Ticker("a"));
    Frame();
    Take();
    p->SetEnabled(false);
    EXPECT_FALSE(p->isActiveAndEnabled());
    EXPECT_EQ(Take(), (Calls{"a.OnDisable"}));
    Frame();
    // A disabled behaviour loses Update but keeps its routines, whereas deactivating its object
    // ends them.
    EXPECT_EQ(Take(), (Calls{"a.tick"}));
    EXPECT_TRUE(h.IsRunning());
    p->SetEnabled(true);
    Frame();
    EXPECT_EQ(Take(), (Calls{"a.OnEnable", "a.Update", "a.tick"}));
    // Disabling an object that is inactive calls nothing; it is simply not enabled on return.
    p->gameObject().SetActive(false);
    Take();
    p->SetEnabled(false);
    p->gameObject().SetActive(true);
    EXPECT_EQ(Take(), Calls{});
}

// ---- destruction ----------------------------------------------------------------------------

TEST_F(PlatformScene, DestroyTakesEffectAtTheEndOfTheFrameForTheWholeSubtree) {
    Probe* root = Make("r");
    Probe* child = Make("c", &root->transform());
    Probe* sleeper = Make("i", &root->transform());
    GameObject* never = e.scene.CreateObject("n", &root->transform());
    never->SetActive(false);
    never->AddComponent<Probe>();
    Probe* other = Make("o");
    Frame();
    // i goes inactive after it has awoken, while n was inactive before its probe was attached.
    // That difference shows in the calls at destruction.
    sleeper->gameObject().SetActive(false);
    Take();

    Ref<GameObject> rootRef(&root->gameObject());
    Ref<GameObject> childRef(&child->gameObject());
    Ref<GameObject> neverRef(never);
    Ref<Probe> childProbe(child);
    // Also covers turning a Ref to a derived type into a Ref to its base.
    Ref<Behaviour> sleeperBehaviour = Ref<Probe>(sleeper);
    Ref<Probe> otherProbe(other);
    Ref<Probe> unset;

    e.scene.Destroy(&root->gameObject());
    e.scene.Destroy(&root->gameObject());  // a second request changes nothing
    // The request alone changes nothing visible: the object stays alive, active and enabled until
    // the frame ends.
    EXPECT_TRUE(rootRef);
    EXPECT_TRUE(root->isActiveAndEnabled());
    Frame();
    // i was already disabled, so it gets OnDestroy alone. n never awoke and gets no call at all.
    EXPECT_EQ(Take(), (Calls{"r.Update", "c.Update", "o.Update", "r.OnDisable", "r.OnDestroy",
                             "c.OnDisable", "c.OnDestroy", "i.OnDestroy"}));

    for (bool absent : {!rootRef, !childRef, !neverRef, !childProbe, !sleeperBehaviour, !unset})
        EXPECT_TRUE(absent);
    EXPECT_EQ(childProbe.get(), nullptr);
    EXPECT_TRUE(childProbe == nullptr);
    EXPECT_TRUE(otherProbe);
    EXPECT_TRUE(otherProbe == other);
    EXPECT_EQ(e.scene.FindObject("r"), nullptr);
    EXPECT_EQ(e.scene.FindObject("c"), nullptr);
    EXPECT_EQ(e.scene.objects().size(), 1u);
    Frame();
    EXPECT_EQ(Take(), (Calls{"o.Update"}));
}

TEST_F(PlatformScene, ObjectDestroyedDuringTheFrameStillUpdatesAndRunsRoutinesInIt) {
    Make("k");
    Probe* victim = Make("v");
    victim->StartCoroutine(Ticker("v"));
    // k is older and updates first, so v is marked before its own Update and routine have had
    // their turn in this frame.
    gHook = [&](Behaviour&, const std::string& call) {
        if (call == "k.Update")
            e.scene.Destroy(&victim->gameObject());
    };
    Take();
    Frame();
    EXPECT_EQ(Take(), (Calls{"k.Start", "v.Start", "k.Update", "v.Update", "v.tick", "v.OnDisable",
                             "v.OnDestroy"}));
}

TEST_F(PlatformScene, DestroyingAComponentLeavesItsObject) {
    Probe* p = Make("a");
    GameObject& o = p->gameObject();
    o.AddComponent<OtherProbe>();
    const RoutineHandle h = p->StartCoroutine(Ticker("a"));
    Ref<Probe> ref(p);
    Frame();
    Take();
    e.scene.Destroy(p);
    Frame();
    // The component goes at the end of the frame, so its last Update and tick still happen; its
    // routine ends with it.
    EXPECT_EQ(Take(), (Calls{"a.Update", "a#2.Update", "a.tick", "a.OnDisable", "a.OnDestroy"}));
    EXPECT_FALSE(ref);
    EXPECT_FALSE(h.IsRunning());
    // The one left is the OtherProbe, which counts because it derives from Probe.
    EXPECT_EQ(o.GetComponents<Probe>().size(), 1u);
    EXPECT_NE(o.GetComponent<OtherProbe>(), nullptr);
    Frame();
    EXPECT_EQ(Take(), (Calls{"a#2.Update"}));
}

// GetComponent keeps its answers per type; every way a component comes or goes must show in
// the next answer, for the type asked and for a base it derives from.
TEST_F(PlatformScene, GetComponentFollowsComponentsComingAndGoing) {
    GameObject* o = e.scene.CreateObject("o");
    Probe* first = nullptr;
    OtherProbe* other = nullptr;
    struct Step {
        const char* name;
        std::function<void()> act;
        std::function<Component*()> probe;  // what GetComponent<Probe> must answer
        std::function<Component*()> otherProbe;
    };
    auto none = []() -> Component* { return nullptr; };
    // The steps share one object and build on each other, so their order matters. Expected answers
    // are functions because first and other are still null when the table is built and are set
    // when act runs.
    const std::vector<Step> steps = {
        {"nothing attached", [] {}, none, none},
        {"a derived type attached: found as its base too",
         [&] { other = o->AddComponent<OtherProbe>(); }, [&] { return other; },
         [&] { return other; }},
        {"a second one attached: the first still answers",
         [&] { first = o->AddComponent<Probe>(); }, [&] { return other; }, [&] { return other; }},
        {"the first destroyed, within its frame",
         [&] {
             e.scene.Destroy(other);
             Frame();
         },
         [&] { return first; }, none},
        {"the object destroyed: nothing answers while it goes",
         [&] { e.scene.DestroyImmediate(o); }, none, none},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Asked before and after, so an answer kept from before the change would show.
        (void)o->GetComponent<Probe>();
        (void)o->GetComponent<OtherProbe>();
        step.act();
        // After the last step o is read with no Frame in between, so DestroyImmediate must leave
        // the object's memory in place until then.
        EXPECT_EQ(o->GetComponent<Probe>(), step.probe());
        EXPECT_EQ(o->GetComponent<OtherProbe>(), step.otherProbe());
        EXPECT_EQ(o->GetComponent<Marker>(), nullptr);
    }
}

TEST_F(PlatformScene, InactiveObjectsGetOnDestroyWithoutOnDisable) {
    Probe* p = Make("a");
    p->gameObject().SetActive(false);
    Probe* q = Make("b");
    q->SetEnabled(false);
    Take();
    e.scene.Destroy(&p->gameObject());
    e.scene.Destroy(q);
    Frame();
    Calls calls = Take();
    // Sorted because the order between the two is not what is being checked.
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(calls, (Calls{"a.OnDestroy", "b.OnDestroy"}));
}

TEST_F(PlatformScene, DestructionAskedForInOnDestroyHappensInTheSamePass) {
    Probe* a = Make("a");
    Probe* b = Make("b");
    Probe* c = Make("c");
    Ref<GameObject> bRef(&b->gameObject());
    Ref<Probe> cRef(c);
    gHook = [&](Behaviour&, const std::string& call) {
        // Adds two requests while the destruction pass is already under way, one for an object and
        // one for a component.
        if (call == "a.OnDestroy") {
            e.scene.Destroy(&b->gameObject());
            e.scene.Destroy(c);
        }
    };
    Frame();
    Take();
    e.scene.Destroy(&a->gameObject());
    Frame();
    const Calls calls = Take();
    // Counted rather than compared as a list, which rules out a missed or doubled call without
    // fixing the order among b and c.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "b.OnDestroy"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "c.OnDestroy"), 1);
    EXPECT_FALSE(bRef);
    EXPECT_FALSE(cRef);
    Frame();
    // Nothing is left in the queue, and c's object remains without a behaviour to call.
    EXPECT_EQ(Take(), Calls{});
}

TEST_F(PlatformScene, HandlersMayAddComponentsWhileTheirObjectIsDestroyed) {
    for (const char* when : {"a.OnDisable", "a.OnDestroy"}) {
        SCOPED_TRACE(when);
        Probe* p = Make("a");
        p->gameObject().AddComponent<OtherProbe>();
        // Grows the object's component list in the middle of its destruction. The second probe
        // must still get its two calls, once each.
        gHook = [&](Behaviour& b, const std::string& call) {
            if (call == when)
                b.gameObject().AddComponent<Marker>();
        };
        Frame();
        Take();
        e.scene.Destroy(&p->gameObject());
        Frame();
        EXPECT_EQ(Take(), (Calls{"a.Update", "a#2.Update", "a.OnDisable", "a.OnDestroy",
                                 "a#2.OnDisable", "a#2.OnDestroy"}));
        EXPECT_TRUE(e.scene.objects().empty());
        // The hook refers to this round's loop variable, so it is dropped before the next round
        // makes its probe.
        gHook = nullptr;
    }
}

// Destroyed objects and components leave gaps that are closed up later; through every round,
// updates, searches and the object list keep the order of creation.
TEST_F(PlatformScene, DestructionKeepsTheOrderOfWhatStays) {
    std::vector<Probe*> probes;
    for (const char* name : {"a", "b", "c", "d", "e", "f", "g", "h"})
        probes.push_back(Make(name));
    // Attached last, so it updates after h.
    probes[6]->gameObject().AddComponent<OtherProbe>();
    Frame();
    Take();
    auto names = [&] {
        std::string out;
        for (const auto& o : e.scene.objects())
            out += o->name;
        return out;
    };
    struct Round {
        const char* name;
        std::function<void()> destroy;
        std::string objects;  // what stays, in order
        Calls updates;        // the next frame's updates
    };
    // The rounds share one scene, and each starts from what the one before left. Index 6 is g,
    // whose first probe goes in the second round while its later OtherProbe stays.
    const std::vector<Round> rounds = {
        {"two in the middle",
         [&] {
             e.scene.Destroy(&probes[3]->gameObject());
             e.scene.Destroy(&probes[1]->gameObject());
         },
         "acefgh",
         {"a.Update", "c.Update", "e.Update", "f.Update", "g.Update", "h.Update", "g#2.Update"}},
        {"a component, the object stays",
         [&] { e.scene.Destroy(probes[6]); },
         "acefgh",
         {"a.Update", "c.Update", "e.Update", "f.Update", "h.Update", "g#2.Update"}},
        {"the first, enough to close the gaps up",
         [&] {
             e.scene.Destroy(&probes[0]->gameObject());
             e.scene.Destroy(&probes[4]->gameObject());
         },
         "cfgh",
         {"c.Update", "f.Update", "h.Update", "g#2.Update"}},
        {"one made after the gaps closed goes last",
         [&] {
             Make("i");
             e.scene.Destroy(&probes[5]->gameObject());
         },
         "cghi",
         {"c.Update", "h.Update", "g#2.Update", "i.Update"}},
    };
    for (const Round& r : rounds) {
        SCOPED_TRACE(r.name);
        // Destroy merely queues the removal. The first frame carries it out and its calls are
        // thrown away; the second shows the order that results.
        r.destroy();
        Frame();
        Take();
        EXPECT_EQ(names(), r.objects);
        EXPECT_EQ(e.scene.objects().size(), r.objects.size());
        // In each round the first remaining object still carries a probe, so the search must land
        // on it.
        EXPECT_EQ(e.scene.FindFirst<Probe>()->gameObject().name, r.objects.substr(0, 1));
        // Each remaining probe updates once, so the counts agree: after the first round, seven
        // probes on six objects.
        EXPECT_EQ(e.scene.FindAll<Probe>().size(), r.updates.size());
        Frame();
        Calls updates = Take();
        std::erase_if(updates, [](const std::string& c) { return c.ends_with(".Start"); });
        EXPECT_EQ(updates, r.updates);
    }
}

// A behaviour with no Update of its own: the frame stops visiting it after the first.
class Quiet : public Behaviour {
  public:
    void Start() override { gCalls.push_back(gameObject().name + ".Start"); }
};

TEST_F(PlatformScene, BehavioursWithoutUpdateStayPassedByAsTheListClosesUp) {
    // Updating and quiet behaviours side by side, so a flag that moved to the wrong slot when
    // the list closes up would silence an updating one or wake a quiet one.
    std::vector<Behaviour*> all;
    for (const char* name : {"a", "B", "c", "D", "e", "F", "g", "H"}) {
        GameObject* o = e.scene.CreateObject(name);
        // Upper case names get a Quiet and lower case ones a Probe, so even indices update and odd
        // ones do not. The cast is there because isupper is undefined for negative char values.
        if (std::isupper(static_cast<unsigned char>(name[0])))
            all.push_back(o->AddComponent<Quiet>());
        else
            all.push_back(o->AddComponent<Probe>());
    }
    Frame();
    Take();
    struct Round {
        const char* name;
        std::function<void()> act;
        Calls updates;  // the next frame's calls, starts left out
    };
    Behaviour* k = nullptr;
    const std::vector<Round> rounds = {
        {"nothing changes", [] {}, {"a.Update", "c.Update", "e.Update", "g.Update"}},
        {"three before g and one after go, enough to close the gaps up and move g onto a "
         "quiet one's old slot",
         [&] {
             // These are a, c, e and H. B, D, F and g remain, which takes g from slot 6 to slot 3,
             // where the quiet D used to be.
             for (size_t i : {0, 2, 4, 7})
                 e.scene.Destroy(&all[i]->gameObject());
         },
         {"g.Update"}},
        {"new ones of both kinds join at the end",
         [&] {
             e.scene.CreateObject("J")->AddComponent<Quiet>();
             k = e.scene.CreateObject("k")->AddComponent<Probe>();
         },
         {"g.Update", "k.Update"}},
        {"a quiet one on an updating object, then the updating one goes",
         [&] {
             // g's object keeps the new Quiet but loses its Probe, so k is the last one with an
             // Update.
             all[6]->gameObject().AddComponent<Quiet>();
             e.scene.Destroy(all[6]);
             e.scene.Destroy(&all[5]->gameObject());
         },
         {"k.Update"}},
        {"disabled", [&] { k->SetEnabled(false); }, {}},
        {"enabled again", [&] { k->SetEnabled(true); }, {"k.Update"}},
    };
    for (const Round& r : rounds) {
        SCOPED_TRACE(r.name);
        r.act();
        // This frame carries out the destructions and the Starts, and a new quiet behaviour is
        // still visited in it. The next frame is the one compared.
        Frame();
        Take();
        Frame();
        Calls calls = Take();
        std::erase_if(calls, [](const std::string& c) {
            return c.ends_with(".Start") || c.ends_with(".OnEnable") || c.ends_with(".OnDisable");
        });
        EXPECT_EQ(calls, r.updates);
    }
}

TEST_F(PlatformScene, DestroyImmediateCallsHandlersAtOnce) {
    Probe* p = Make("a");
    Probe* c = Make("c", &p->transform());
    Frame();
    Take();
    e.scene.DestroyImmediate(&p->gameObject());
    // No frame was needed, and the parent is finished before its child begins.
    EXPECT_EQ(Take(), (Calls{"a.OnDisable", "a.OnDestroy", "c.OnDisable", "c.OnDestroy"}));
    // The handlers have run and searches no longer find the object, yet p and c can still be read
    // until the next frame.
    EXPECT_TRUE(p->gameObject().destroyRequested());
    EXPECT_FALSE(c->isActiveAndEnabled());
    EXPECT_EQ(e.scene.FindObject("a"), nullptr);
    EXPECT_TRUE(e.scene.Roots().empty());
    // Must not call the handlers a second time; afterwards the object list is empty as well.
    Frame();
    EXPECT_EQ(Take(), Calls{});
    EXPECT_TRUE(e.scene.objects().empty());
}

}  // namespace
}  // namespace cf
