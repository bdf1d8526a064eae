/*
 * Checks which engine answers when code asks for the current one while several exist. A probe
 * stamps its notes with the frame and clock it reads; the tests nest, interleave and end engines,
 * then compare those notes, the Instance lookups and Engine::Current() with what the right engine
 * gives.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/Engine.h"
#include "platform/Instance.h"
#include "platform/Time.h"

namespace cf {
namespace {

using Calls = std::vector<std::string>;

// Writes "<label>@<frame> t=<clock>" lines read off the current engine, so a line tells which
// engine's clock the code saw when it ran.
class Probe : public Behaviour {
  public:
    Probe() {
        RegisterMethod("Ping", [this] { Note("Ping"); });
    }
    void Note(const std::string& what) {
        calls->push_back(what + "@" + std::to_string(Time::frameCount()) +
                         " t=" + std::to_string(Time::time()));
    }
    Routine Frames(int frames) {
        Note("begin");
        for (int i = 0; i < frames; ++i) {
            co_await NextFrame{};
            Note("step");
        }
    }
    Routine Seconds(double seconds) {
        co_await WaitSeconds{seconds};
        Note("waited");
    }
    // Not owned. MakeProbe sets it right after adding the component, and Note needs it set.
    Calls* calls = nullptr;
};

Probe* MakeProbe(Engine& e, Calls& calls, const std::string& name) {
    Probe* p = e.scene.CreateObject(name)->AddComponent<Probe>();
    p->calls = &calls;
    return p;
}

TEST(EngineContext, EachNestedEngineAnswersInstanceWithItsOwnObject) {
    Engine outer;
    outer.log.SetEcho(false);
    Calls calls;
    Probe* outerProbe = MakeProbe(outer, calls, "outer");
    ASSERT_EQ(Instance<Probe>::Get(), outerProbe);  // cached in the outer scene first
    {
        Engine inner;
        inner.log.SetEcho(false);
        Probe* innerProbe = MakeProbe(inner, calls, "inner");
        EXPECT_EQ(&outerProbe->engine(), &outer);
        EXPECT_EQ(&innerProbe->engine(), &inner);
        EXPECT_EQ(Instance<Probe>::Get(), innerProbe);
        EXPECT_EQ(Instance<Probe>::Get(outer.scene), outerProbe);
        EXPECT_EQ(Instance<Probe>::Get(inner.scene), innerProbe);
    }
    EXPECT_EQ(Instance<Probe>::Get(), outerProbe);
    // Destroying only marks the object; the frame after it has to run before the lookup can turn
    // null.
    outer.scene.Destroy(&outerProbe->gameObject());
    outer.Frame(0.25);
    EXPECT_EQ(Instance<Probe>::Get(), nullptr);
}

TEST(EngineContext, RoutinesOfTheOuterEngineRunOnItsSchedulerAndOutliveTheInnerOne) {
    Engine outer;
    outer.log.SetEcho(false);
    Calls calls;
    Probe* p = MakeProbe(outer, calls, "outer");
    for (int i = 0; i < 3; ++i)
        outer.Frame(0.25);  // the outer clock is ahead: 0.75 s, frame 3
    {
        Engine inner;
        inner.log.SetEcho(false);
        // Called while inner is current, yet the body up to the first co_await runs on outer's
        // clock: the note reads frame 3, not inner's 0.
        p->StartCoroutine(p->Frames(3));
        // Due at 0.75 + 0.5 = 1.25 s of outer time, its frame 5; the Ping below is due at 1.0 s,
        // frame 4.
        p->StartCoroutine(p->Seconds(0.5));
        p->Invoke("Ping", 0.25f);
        EXPECT_EQ(inner.routines.ActiveCount(), 0u);
        // A full second of inner time would end both waits if they hung on the wrong scheduler,
        // and extra lines would show up in calls.
        for (int i = 0; i < 4; ++i)
            inner.Frame(0.25);
        outer.Frame(0.25);  // with the inner engine still there, the outer frame is the outer's
    }
    for (int i = 0; i < 3; ++i)
        outer.Frame(0.25);
    const Calls want = {
        "begin@3 t=0.750000", "step@4 t=1.000000",   "Ping@4 t=1.000000",
        "step@5 t=1.250000",  "waited@5 t=1.250000", "step@6 t=1.500000",
    };
    EXPECT_EQ(calls, want);
    EXPECT_EQ(outer.routines.ActiveCount(), 0u);
}

TEST(EngineContext, EnginesEndingOutOfOrderLeaveTheLiveOneCurrent) {
    const bool before = Engine::HasCurrent();
    auto first = std::make_unique<Engine>();
    auto second = std::make_unique<Engine>();
    EXPECT_EQ(&Engine::Current(), second.get());
    // The older engine goes first, so its end must not touch the current pointer, which belongs to
    // second.
    first.reset();
    EXPECT_EQ(&Engine::Current(), second.get());
    {
        Engine::Scope scope(*second);
        EXPECT_EQ(&Engine::Current(), second.get());
    }
    second.reset();
    EXPECT_EQ(Engine::HasCurrent(), before);
}

}  // namespace
}  // namespace cf
