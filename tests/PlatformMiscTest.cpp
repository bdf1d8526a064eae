#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <set>
#include <vector>

#include "platform/ClockRandom.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/Random.h"
#include "platform/Time.h"

namespace cf {
namespace {

// ---- random ---------------------------------------------------------------------------------

TEST(PlatformRandom, NextValueStaysInTheClosedUnitRange) {
    Random r(7);
    float lo = 1, hi = 0;
    for (int i = 0; i < 20000; ++i) {
        const float v = r.NextValue();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_LT(lo, 0.01f);  // spread over the range, not stuck
    EXPECT_GT(hi, 0.99f);
}

TEST(PlatformRandom, IntegerRangeExcludesItsUpperBound) {
    struct Case {
        int a, b;
    };
    for (const Case c :
         std::vector<Case>{{0, 3}, {-5, -2}, {-2, 2}, {10, 11}, {-2147483647 - 1, -2147483647}}) {
        SCOPED_TRACE(testing::Message() << "[" << c.a << ", " << c.b << ")");
        Random r(11);
        std::set<int> seen;
        for (int i = 0; i < 500; ++i) {
            const int v = r.NextRange(c.a, c.b);
            ASSERT_GE(v, c.a);
            ASSERT_LT(v, c.b);
            seen.insert(v);
        }
        EXPECT_EQ(seen.size(), static_cast<size_t>(c.b - c.a));
    }
    Random r(1);
    EXPECT_EQ(r.NextRange(4, 4), 4);
    EXPECT_EQ(r.NextRange(9, 2), 9);
    for (int i = 0; i < 1000; ++i) {
        const float f = r.NextRange(-2.0f, 3.0f);
        ASSERT_GE(f, -2.0f);
        ASSERT_LE(f, 3.0f);
    }
}

TEST(PlatformRandom, SeedingRepeatsTheSequence) {
    auto draw = [](Random& r) {
        std::vector<float> out;
        for (int i = 0; i < 20; ++i)
            out.push_back(i % 2 ? r.NextValue() : static_cast<float>(r.NextRange(0, 1000)));
        return out;
    };
    Random a(42), b(42), c(43);
    const auto first = draw(a);
    EXPECT_EQ(first, draw(b));
    EXPECT_NE(first, draw(c));
    a.Seed(42);
    EXPECT_EQ(draw(a), first);

    Engine e;
    e.log.SetEcho(false);
    e.SetDeterministic(42);
    EXPECT_EQ(draw(e.random), first);
    e.random.Seed(9);
    Random same(9);
    EXPECT_EQ(Random::value(), same.NextValue());
    EXPECT_EQ(Random::Range(0, 50), same.NextRange(0, 50));
}

TEST(PlatformRandom, ClockRandomRepeatsInASeededRun) {
    auto draw = [](ClockRandom& r) {
        std::vector<double> out;
        for (int i = 0; i < 10; ++i)
            out.push_back(i % 2 ? r.NextDouble() : r.Next(-3, 3));
        return out;
    };
    std::vector<double> first;
    for (int run = 0; run < 2; ++run) {
        Engine e;
        e.log.SetEcho(false);
        e.SetDeterministic(5);
        e.Frame(1.0 / 60);
        ClockRandom r;
        const auto got = draw(r);
        if (run == 0)
            first = got;
        else
            EXPECT_EQ(got, first);
    }
    ClockRandom r(3);
    for (int i = 0; i < 2000; ++i) {
        const double d = r.NextDouble();
        ASSERT_GE(d, 0.0);
        ASSERT_LT(d, 1.0);
        const int n = r.Next(4);
        ASSERT_GE(n, 0);
        ASSERT_LT(n, 4);
    }
    EXPECT_EQ(r.Next(0), 0);
    EXPECT_EQ(r.Next(5, 5), 5);
}

// ---- input ----------------------------------------------------------------------------------

struct InputState {
    bool pressed, held, released;
    bool operator==(const InputState&) const = default;
};

std::ostream& operator<<(std::ostream& os, const InputState& s) {
    return os << "{pressed " << s.pressed << ", held " << s.held << ", released " << s.released
              << "}";
}

InputState Read() {
    return {Input::GetMouseButtonDown(0), Input::GetMouseButton(0), Input::GetMouseButtonUp(0)};
}

TEST(PlatformInput, SamplesPressHoldAndReleasePerFrame) {
    struct Step {
        const char* events;  // p press, m move, r release
        InputState expected;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {"tap inside one frame", {{"pr", {true, true, true}}, {"", {false, false, false}}}},
        {"press, hold, release",
         {{"p", {true, true, false}},
          {"", {false, true, false}},
          {"m", {false, true, false}},
          {"r", {false, false, true}},
          {"", {false, false, false}}}},
        {"release and press again in one frame",
         {{"p", {true, true, false}}, {"rp", {true, true, true}}, {"", {false, true, false}}}},
        {"repeated press while held", {{"p", {true, true, false}}, {"p", {false, true, false}}}},
        {"release without press", {{"r", {false, false, false}}}},
        {"two taps in one frame", {{"prpr", {true, true, true}}, {"", {false, false, false}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e;
        e.log.SetEcho(false);
        int i = 0;
        for (const auto& step : c.steps) {
            SCOPED_TRACE(testing::Message() << "frame " << ++i);
            for (const char* k = step.events; *k; ++k) {
                const Vec2 at(static_cast<float>(i), static_cast<float>(k - step.events));
                if (*k == 'p')
                    e.input.FeedPress(at);
                if (*k == 'm')
                    e.input.FeedMove(at);
                if (*k == 'r')
                    e.input.FeedRelease(at);
            }
            e.Frame(1.0 / 60);
            EXPECT_EQ(Read(), step.expected);
            EXPECT_FALSE(Input::GetMouseButton(1));
        }
    }
}

TEST(PlatformInput, PositionIsTheLastEventOfTheFrameAndWaitsForTheSample) {
    Engine e;
    e.log.SetEcho(false);
    e.input.FeedPress(Vec2(10, 20));
    e.input.FeedMove(Vec2(30, 40));
    EXPECT_EQ(Input::mousePosition(), Vec3(0));
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    e.Frame(1.0 / 60);
    EXPECT_EQ(Input::mousePosition(), Vec3(30, 40, 0));
    e.Frame(1.0 / 60);
    EXPECT_EQ(Input::mousePosition(), Vec3(30, 40, 0));
}

// ---- time -----------------------------------------------------------------------------------

TEST(PlatformTime, FrameTimeIsScaledAndTheClockAdvancesByIt) {
    Engine e;
    e.log.SetEcho(false);
    std::vector<float> physics;
    e.physicsStep = [&](float dt) { physics.push_back(dt); };
    e.Frame(0.5);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.5f);
    Time::SetTimeScale(2);
    EXPECT_FLOAT_EQ(Time::timeScale(), 2);
    e.Frame(0.25);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.5f);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.25f);
    EXPECT_FLOAT_EQ(Time::time(), 1.0f);
    EXPECT_EQ(physics, (std::vector<float>{0.5f, 0.5f}));  // the physics step gets the scaled time
    Time::SetTimeScale(0);
    e.Frame(0.25);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0);
    EXPECT_FLOAT_EQ(Time::time(), 1.0f);
    Time::SetTimeScale(-1);  // treated as stopped, never as running backwards
    e.Frame(0.25);
    EXPECT_FLOAT_EQ(Time::time(), 1.0f);
    EXPECT_EQ(Time::frameCount(), 4u);
}

}  // namespace
}  // namespace cf
