/*
 * Checks when coroutines and delayed calls of a Behaviour run, and what ends them. A Host's
 * routines write label and frame number into a shared list, and each test compares that list with
 * the exact sequence it expects, so both order and timing are pinned. Starting a routine runs it
 * up to its first wait; after that, only Engine::Frame moves it on. Within a frame Update comes
 * first, then the waiting routines and delayed calls in the order they were started. Both measure
 * their delays on the scaled game clock.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/Engine.h"

namespace cf {
namespace {

using Calls = std::vector<std::string>;

// A behaviour whose routines write "<label>@<frame>" lines, so each case reads when things ran.
class Host : public Behaviour {
  public:
    // Invoke finds methods by these strings, so a name that is not registered here cannot be
    // called.
    Host() {
        RegisterMethod("Ping", [this] { Note("Ping"); });
        RegisterMethod("Pong", [this] { Note("Pong"); });
    }
    void Update() override {
        if (onUpdate)
            onUpdate();
    }

    // The number comes from the current engine. In tests that build a second engine beside the
    // fixture's, it is the second one's frame, as the fixture's engine stays at frame 0 there.
    void Note(const std::string& what) {
        calls->push_back(what + "@" + std::to_string(Engine::Current().time.frame));
    }

    // The label is taken by value because a coroutine outlives the call that created it: a
    // reference to the caller's temporary string would dangle after the first wait. With frames at
    // 0 no wait is reached, and the routine begins and ends in one go.
    Routine Frames(std::string label, int frames) {
        Note(label + " begin");
        for (int i = 0; i < frames; ++i) {
            co_await NextFrame{};
            Note(label);
        }
        Note(label + " end");
    }
    Routine Seconds(std::string label, double seconds) {
        co_await WaitSeconds{seconds};
        Note(label);
    }
    Routine Until(std::string label, std::function<bool()> condition) {
        co_await WaitUntil{std::move(condition)};
        Note(label);
    }
    Routine Await(std::string label, RoutineHandle other) {
        co_await other;
        Note(label);
    }
    // The first wait puts the body into the next frame's step, after StartCoroutine has returned
    // its handle. The note after the body still goes through this host, so the host's memory has
    // to last until the step is over, even if the body destroys the object.
    Routine Run(std::function<void()> body) {
        co_await NextFrame{};
        body();
        Note("after body");
        co_await NextFrame{};
        Note("resumed after body");
    }
    // Waits first, so that the exception is thrown during a frame and not inside StartCoroutine.
    Routine Throws() {
        co_await NextFrame{};
        throw std::runtime_error("boom");
    }

    // Not owned, and has to be set before the first Note, which uses it unchecked; Make does this
    // for the fixture's hosts.
    Calls* calls = nullptr;
    std::function<void()> onUpdate;
};

class PlatformRoutine : public ::testing::Test {
  protected:
    PlatformRoutine() { e.log.SetEcho(false); }
    Host* Make(const std::string& name = "h") {
        Host* h = e.scene.CreateObject(name)->AddComponent<Host>();
        h->calls = &calls;
        return h;
    }
    // The default step of 0.25 is exact in binary, so clock sums in these tests carry no rounding
    // error.
    void Frames(int n, double dt = 0.25) {
        for (int i = 0; i < n; ++i)
            e.Frame(dt);
    }

    Engine e;
    Calls calls;
};

// ---- waits ----------------------------------------------------------------------------------

TEST_F(PlatformRoutine, RunsAtOnceUpToTheFirstWaitThenOncePerFrameAfterUpdate) {
    Host* h = Make();
    h->onUpdate = [&] { h->Note("update"); };
    const RoutineHandle r = h->StartCoroutine(h->Frames("r", 2));
    EXPECT_EQ(calls, (Calls{"r begin@0"}));
    EXPECT_TRUE(r.IsRunning());
    Frames(3);
    EXPECT_EQ(calls,
              (Calls{"r begin@0", "update@1", "r@1", "update@2", "r@2", "r end@2", "update@3"}));
    EXPECT_FALSE(r.IsRunning());

    // Started inside a frame, the first resumption is in the next one.
    calls.clear();
    // Update runs again in the second frame; the flag keeps it from starting another routine
    // there.
    bool once = true;
    h->onUpdate = [&] {
        if (once)
            h->StartCoroutine(h->Frames("u", 1));
        once = false;
    };
    Frames(2);
    EXPECT_EQ(calls, (Calls{"u begin@4", "u@5", "u end@5"}));
}

TEST_F(PlatformRoutine, RoutineWithoutWaitsEndsInsideStart) {
    Host* h = Make();
    const RoutineHandle r = h->StartCoroutine(h->Frames("r", 0));
    EXPECT_EQ(calls, (Calls{"r begin@0", "r end@0"}));
    // A handle stays non-empty after its routine has ended, so only IsRunning tells whether there
    // is still something to wait for.
    EXPECT_TRUE(r);
    EXPECT_FALSE(r.IsRunning());
    EXPECT_EQ(e.routines.ActiveCount(), 0u);
}

TEST_F(PlatformRoutine, WaitSecondsResumesInTheFirstFrameThatReachesTheDelay) {
    struct Case {
        const char* name;
        double dt, seconds;
        float scale;
        std::uint64_t frame;
    };
    // The frame is the first one whose clock reaches the delay: steps of 0.4 give 0.4, 0.8, 1.2,
    // so one second ends in frame 3, and half speed gains 0.125 a frame and needs 8. Neither 1/60
    // nor 0.1 is exact in binary, so their running sums can miss the decimal value slightly; the
    // comparison has to absorb that, or the wait could end a frame late.
    const std::vector<Case> cases = {
        {"exact quarters", 0.25, 1.0, 1, 4},
        {"overshoot", 0.4, 1.0, 1, 3},
        {"zero still waits a frame", 0.25, 0.0, 1, 1},
        {"sixtieths add up to a second", 1.0 / 60, 1.0, 1, 60},
        {"tenths add up to three", 0.1, 3.0, 1, 30},
        {"double speed", 0.25, 1.0, 2, 2},
        {"half speed", 0.25, 1.0, 0.5f, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Engine local;
        local.log.SetEcho(false);
        local.time.scale = c.scale;
        Calls seen;
        Host* h = local.scene.CreateObject("h")->AddComponent<Host>();
        h->calls = &seen;
        h->StartCoroutine(h->Seconds("done", c.seconds));
        // The limit makes a wait that never ends fail the comparison below instead of looping
        // forever.
        for (int i = 0; i < 200 && seen.empty(); ++i)
            local.Frame(c.dt);
        EXPECT_EQ(seen, Calls{"done@" + std::to_string(c.frame)});
    }
}

TEST_F(PlatformRoutine, WaitSecondsCountsGameTimeSoTimeScaleZeroFreezesIt) {
    Host* h = Make();
    Frames(2);  // the delay counts from the clock when the wait began
    // The clock stands at 0.5, so both are due at 1.0. Frames 3 to 12 add nothing at scale 0,
    // frame 13 brings it to 0.75 and frame 14 to 1.0.
    h->StartCoroutine(h->Seconds("s", 0.5));
    h->Invoke("Ping", 0.5f);
    e.time.scale = 0;
    Frames(10);
    EXPECT_TRUE(calls.empty());
    e.time.scale = 1;
    Frames(1);
    EXPECT_TRUE(calls.empty());
    Frames(1);
    EXPECT_EQ(calls, (Calls{"s@14", "Ping@14"}));
}

TEST_F(PlatformRoutine, WaitUntilTestsFromTheNextFrameOnce) {
    Host* h = Make();
    int tests = 0;
    bool ready = true;
    h->StartCoroutine(h->Until("u", [&] {
        ++tests;
        return ready;
    }));
    EXPECT_EQ(tests, 0);  // already true, but not tested in the frame it began
    ready = false;
    Frames(3);
    EXPECT_EQ(tests, 3);
    EXPECT_TRUE(calls.empty());
    ready = true;
    // The first of these frames makes the fourth test and resumes the routine; the second must not
    // call the condition again.
    Frames(2);
    EXPECT_EQ(tests, 4);
    EXPECT_EQ(calls, (Calls{"u@4"}));
}

TEST_F(PlatformRoutine, AwaitingAHandleWaitsUntilThatRoutineEnds) {
    Host* h = Make();
    const RoutineHandle inner = h->StartCoroutine(h->Frames("inner", 2));
    // Both waiters were started after the routine they await, so they resume in the very frame in
    // which it ends.
    h->StartCoroutine(h->Await("waiter", inner));
    h->StartCoroutine(h->Await("on ended", inner));
    Frames(3);
    EXPECT_EQ(calls, (Calls{"inner begin@0", "inner@1", "inner@2", "inner end@2", "waiter@2",
                            "on ended@2"}));

    // An ended or empty handle does not wait at all.
    calls.clear();
    h->StartCoroutine(h->Await("ended", inner));
    h->StartCoroutine(h->Await("empty", RoutineHandle{}));
    EXPECT_EQ(calls, (Calls{"ended@3", "empty@3"}));

    // Stopping the awaited routine releases the waiter.
    calls.clear();
    const RoutineHandle longOne = h->StartCoroutine(h->Frames("long", 100));
    h->StartCoroutine(h->Await("released", longOne));
    Frames(1);
    // The stop happens between frames 4 and 5, so the waiter is released in the step of frame 5.
    h->StopCoroutine(longOne);
    Frames(2);
    EXPECT_EQ(calls, (Calls{"long begin@3", "long@4", "released@5"}));
}

TEST_F(PlatformRoutine, RoutinesAndDelayedCallsRunInTheOrderTheyWereStarted) {
    Host* a = Make("a");
    Host* b = Make("b");
    // Routines and delayed calls share one order, that of their start, whichever object they
    // belong to: b1 goes before a1 although a was created first. A delay of 0 still waits for the
    // next frame. Pong, due at 0.3, misses frame 1 at 0.25 and takes its place after a1 in frame
    // 2.
    b->StartCoroutine(b->Frames("b1", 2));
    a->Invoke("Ping", 0);
    a->StartCoroutine(a->Frames("a1", 2));
    b->Invoke("Pong", 0.3f);
    a->StartCoroutine(a->Seconds("a2", 0.25));
    calls.clear();
    Frames(2);
    EXPECT_EQ(calls, (Calls{"b1@1", "Ping@1", "a1@1", "a2@1", "b1@2", "b1 end@2", "a1@2",
                            "a1 end@2", "Pong@2"}));
}

// ---- stopping -------------------------------------------------------------------------------

TEST_F(PlatformRoutine, StopCoroutineEndsOnlyThatRoutineAndIgnoresEndedOnes) {
    Host* h = Make();
    const RoutineHandle a = h->StartCoroutine(h->Frames("a", 5));
    const RoutineHandle b = h->StartCoroutine(h->Frames("b", 5));
    const RoutineHandle done = h->StartCoroutine(h->Frames("done", 0));
    Frames(1);
    // Stopping a second time, stopping an ended routine and stopping an empty handle all have to
    // leave b untouched.
    h->StopCoroutine(a);
    h->StopCoroutine(a);
    h->StopCoroutine(done);
    h->StopCoroutine(RoutineHandle{});
    Frames(1);
    EXPECT_FALSE(a.IsRunning());
    EXPECT_TRUE(b.IsRunning());
    EXPECT_EQ(calls,
              (Calls{"a begin@0", "b begin@0", "done begin@0", "done end@0", "a@1", "b@1", "b@2"}));
}

TEST_F(PlatformRoutine, StopAllCoroutinesKeepsDelayedCallsAndOtherBehaviours) {
    Host* h = Make("h");
    Host* other = Make("o");
    const RoutineHandle mine = h->StartCoroutine(h->Frames("mine", 5));
    const RoutineHandle theirs = other->StartCoroutine(other->Frames("theirs", 5));
    // Delayed calls are not coroutines in this respect: StopAllCoroutines leaves this one to run
    // at 0.5, in frame 2.
    h->Invoke("Ping", 0.5f);
    calls.clear();
    h->StopAllCoroutines();
    Frames(2);
    EXPECT_FALSE(mine.IsRunning());
    EXPECT_TRUE(theirs.IsRunning());
    EXPECT_EQ(calls, (Calls{"theirs@1", "theirs@2", "Ping@2"}));
}

TEST_F(PlatformRoutine, RoutineMayEndItselfWhileRunning) {
    struct Case {
        const char* name;
        std::function<void(Host&, const RoutineHandle&)> stop;
        bool survives;  // whether the behaviour lives on afterwards
    };
    const std::vector<Case> cases = {
        {"stops its own handle", [](Host& h, const RoutineHandle& self) { h.StopCoroutine(self); },
         true},
        {"stops all of its owner", [](Host& h, const RoutineHandle&) { h.StopAllCoroutines(); },
         true},
        {"deactivates its object",
         [](Host& h, const RoutineHandle&) { h.gameObject().SetActive(false); }, true},
        {"destroys its object now",
         [](Host& h, const RoutineHandle&) {
             h.gameObject().scene().DestroyImmediate(&h.gameObject());
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        Host* h = Make();
        // The raw pointer h says nothing about the host's life; the Ref turns false once the host
        // is destroyed, so it decides below whether h may still be used.
        Ref<Host> ref(h);
        RoutineHandle self;
        const RoutineHandle sibling = h->StartCoroutine(h->Frames("sibling", 3));
        // The lambda captures self by reference, and self is assigned only when StartCoroutine
        // returns. This works because Run waits a frame before it calls the body.
        self = h->StartCoroutine(h->Run([&] { c.stop(*h, self); }));
        const RoutineHandle waiter = h->StartCoroutine(h->Await("waiter", self));
        Frames(4);
        EXPECT_FALSE(self.IsRunning());
        EXPECT_FALSE(waiter.IsRunning());
        // The body finishes its step; nothing after its next wait runs.
        EXPECT_EQ(std::count(calls.begin(), calls.end(),
                             "after body@" + std::to_string(e.time.frame - 3)),
                  1);
        for (const auto& line : calls)
            EXPECT_EQ(line.find("resumed after body"), std::string::npos) << line;
        EXPECT_EQ(static_cast<bool>(ref), c.survives);
        if (ref)
            e.scene.Destroy(&h->gameObject());
        // Destroy takes effect during a frame, so this one removes the host before the next case
        // starts.
        Frames(1);
    }
}

TEST_F(PlatformRoutine, RoutinesEndWithTheirBehaviourButNotWhenItIsDisabled) {
    Host* h = Make();
    const RoutineHandle r = h->StartCoroutine(h->Frames("r", 10));
    h->Invoke("Ping", 0.25f);
    // Disabling the behaviour holds back neither its routines nor its delayed calls.
    h->SetEnabled(false);
    Frames(1);
    EXPECT_TRUE(r.IsRunning());
    EXPECT_EQ(calls, (Calls{"r begin@0", "r@1", "Ping@1"}));

    // Destroyed: the routine still runs in this frame's step, then ends with the behaviour.
    h->Invoke("Ping", 0.5f);
    e.scene.Destroy(&h->gameObject());
    calls.clear();
    Frames(1);
    EXPECT_EQ(calls, (Calls{"r@2"}));
    EXPECT_FALSE(r.IsRunning());
    Frames(3);
    EXPECT_EQ(calls, (Calls{"r@2"}));
    EXPECT_EQ(e.routines.ActiveCount(), 0u);
}

TEST_F(PlatformRoutine, FailingRoutineIsLoggedAndEnds) {
    Host* h = Make();
    const RoutineHandle r = h->StartCoroutine(h->Throws());
    // Started after the failing routine and therefore stepped after it, this one shows that the
    // exception does not cut the frame's step short.
    h->StartCoroutine(h->Frames("next", 2));
    Frames(3);
    EXPECT_FALSE(r.IsRunning());
    // Turning echo off does not keep entries out of the history.
    ASSERT_EQ(e.log.history().size(), 1u);
    EXPECT_NE(e.log.history()[0].find("boom"), std::string::npos);
    EXPECT_EQ(calls.back(), "next end@2");
}

// ---- delayed calls --------------------------------------------------------------------------

TEST_F(PlatformRoutine, InvokeCallsTheRegisteredMethodAfterGameSeconds) {
    Host* h = Make();
    h->Invoke("Ping", 0.5f);
    EXPECT_TRUE(h->IsInvoking("Ping"));
    EXPECT_FALSE(h->IsInvoking("Pong"));
    Frames(1);
    EXPECT_TRUE(calls.empty());
    Frames(1);
    EXPECT_EQ(calls, (Calls{"Ping@2"}));
    EXPECT_FALSE(h->IsInvoking("Ping"));
}

TEST_F(PlatformRoutine, InvokeDelayWrittenAsAFloatLandsOnItsFrame) {
    struct Case {
        float seconds;
        double dt;
        std::uint64_t frame;
    };
    // Some of these floats sit a little above the decimal the caller wrote.
    const std::vector<Case> cases = {
        {0.1f, 0.1, 1},  {0.3f, 0.1, 3},        {5.3f, 0.1, 53},
        {9.3f, 0.1, 93}, {5.3f, 1.0 / 60, 318}, {2.5f, 0.5, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << " s at " << c.dt);
        Engine local;
        local.log.SetEcho(false);
        Calls seen;
        Host* h = local.scene.CreateObject("h")->AddComponent<Host>();
        h->calls = &seen;
        h->Invoke("Ping", c.seconds);
        for (int i = 0; i < 1000 && seen.empty(); ++i)
            local.Frame(c.dt);
        EXPECT_EQ(seen, Calls{"Ping@" + std::to_string(c.frame)});
    }
}

TEST_F(PlatformRoutine, InvokeOfAnUnknownMethodLogsAndCarriesOn) {
    Host* h = Make();
    // The unknown name produces one log entry and no exception, and the valid call after it is
    // still made.
    h->Invoke("Missing", 0);
    h->Invoke("Ping", 0);
    Frames(1);
    EXPECT_EQ(calls, (Calls{"Ping@1"}));
    ASSERT_EQ(e.log.history().size(), 1u);
    EXPECT_NE(e.log.history()[0].find("Missing"), std::string::npos);
}

TEST_F(PlatformRoutine, CancelInvokeByNameOrAll) {
    Host* h = Make();
    h->Invoke("Ping", 0.25f);
    h->Invoke("Pong", 0.25f);
    h->CancelInvoke("Ping");
    EXPECT_FALSE(h->IsInvoking("Ping"));
    EXPECT_TRUE(h->IsInvoking("Pong"));
    Frames(1);
    EXPECT_EQ(calls, (Calls{"Pong@1"}));

    calls.clear();
    h->Invoke("Ping", 0.25f);
    h->Invoke("Pong", 0.25f);
    const RoutineHandle r = h->StartCoroutine(h->Frames("r", 1));
    // Without a name, all delayed calls of the behaviour are dropped, but its routines go on: r
    // still finishes in frame 2.
    h->CancelInvoke();
    Frames(1);
    EXPECT_FALSE(r.IsRunning());
    EXPECT_EQ(calls, (Calls{"r begin@1", "r@2", "r end@2"}));
}

}  // namespace
}  // namespace cf
