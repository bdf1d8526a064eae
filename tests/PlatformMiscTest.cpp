/*
 * Checks the platform layer's random draws, vibration patterns, mouse sampling, clock and parallel
 * loop against bounds or exact values. Tests that need a running program build an Engine, silence
 * its log echo, feed it events or a time scale and call Frame, then read the results back through
 * the static Input, Time and Random functions. Events go in before Frame, because the static
 * readers change when a frame samples them. The random tests compare generators with equal seeds
 * or pin literal values, so the number and order of draws inside them matter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/ClockRandom.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/ParallelFor.h"
#include "platform/Random.h"
#include "platform/Time.h"
#include "platform/UniformDraw.h"
#include "platform/VibrationPattern.h"

namespace cf {
namespace {

// ---- random ---------------------------------------------------------------------------------

TEST(PlatformRandom, NextValueStaysInTheClosedUnitRange) {
    Random r(7);
    // The extremes start swapped, so a first draw of 0.4 replaces both and no separate first-pass
    // case is needed.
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
    // The lowest int is written as -2147483647 - 1 because 2147483648 does not fit an int before
    // the minus sign is applied.
    for (const Case c :
         std::vector<Case>{{0, 3}, {-5, -2}, {-2, 2}, {10, 11}, {-2147483647 - 1, -2147483647}}) {
        SCOPED_TRACE(testing::Message() << "[" << c.a << ", " << c.b << ")");
        Random r(11);
        std::set<int> seen;
        // 500 draws over at most four values leave practically no chance of missing one, so the
        // size of the set can be held against b - a: {-2, 2} must yield -2, -1, 0 and 1.
        for (int i = 0; i < 500; ++i) {
            const int v = r.NextRange(c.a, c.b);
            ASSERT_GE(v, c.a);
            ASSERT_LT(v, c.b);
            seen.insert(v);
        }
        EXPECT_EQ(seen.size(), static_cast<size_t>(c.b - c.a));
    }
    Random r(1);
    // An empty or reversed range gives back its first argument.
    EXPECT_EQ(r.NextRange(4, 4), 4);
    EXPECT_EQ(r.NextRange(9, 2), 9);
    for (int i = 0; i < 1000; ++i) {
        // The float overload may reach its upper bound, unlike the integer one above.
        const float f = r.NextRange(-2.0f, 3.0f);
        ASSERT_GE(f, -2.0f);
        ASSERT_LE(f, 3.0f);
    }
}

TEST(PlatformRandom, SeedingRepeatsTheSequence) {
    // Mixes integer draws at even i with float draws at odd i, so two sequences match only if both
    // kinds use up the generator in the same way.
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
    // The static functions have to draw from this engine's generator: once it is reseeded with 9
    // they must keep step with a separate Random(9), float draw first, then integer.
    e.random.Seed(9);
    Random same(9);
    EXPECT_EQ(Random::value(), same.NextValue());
    EXPECT_EQ(Random::Range(0, 50), same.NextRange(0, 50));
}

// A seed must play the same game under every standard library (the browser build's is not the
// desktop's): the draws are pinned here, and this test runs in both builds.
TEST(PlatformRandom, DrawsAreTheSameOnEveryStandardLibrary) {
    // The C++ standard fixes the output of mt19937 but not that of its distributions, so the
    // pinned numbers test the mapping that DrawInt and DrawUnitDouble put on top of it.
    std::mt19937 g(2024);
    std::vector<long long> got;
    for (int i = 0; i < 6; ++i)
        got.push_back(DrawInt(g, -3, 1000));
    // This range is 4294967295 values wide, which an int subtraction of the bounds could not hold.
    for (int i = 0; i < 3; ++i)
        got.push_back(DrawInt(g, INT_MIN, INT_MAX));
    EXPECT_EQ(got, (std::vector<long long>{586, 756, 698, 737, 185, 593, -1959327299, 1688125622,
                                           -1266933976}));
    // The same generator serves all the draws here, so these two values depend on the nine
    // integers drawn before them; an added or moved draw shifts what follows.
    EXPECT_DOUBLE_EQ(DrawUnitDouble(g), 0.98730161120044346);
    EXPECT_DOUBLE_EQ(DrawUnitDouble(g), 0.037353588098586576);
}

TEST(PlatformRandom, DrawsCoverTheirRangeAndNothingElse) {
    struct Case {
        int min, max;
    };
    // The last two cases sit at the ends of int, where careless arithmetic on the bounds would
    // overflow.
    for (const Case c : {Case{0, 1}, Case{-2, 2}, Case{5, 8}, Case{INT_MAX - 2, INT_MAX},
                         Case{INT_MIN, INT_MIN + 3}}) {
        std::mt19937 g(7);
        std::set<int> seen;
        for (int i = 0; i < 400; ++i) {
            const int v = DrawInt(g, c.min, c.max);
            ASSERT_GE(v, c.min);
            ASSERT_LT(v, c.max);
            seen.insert(v);
        }
        EXPECT_EQ(static_cast<long long>(seen.size()), static_cast<long long>(c.max) - c.min)
            << c.min << ".." << c.max;
    }
    std::mt19937 g(7);
    EXPECT_EQ(DrawInt(g, 3, 3), 3);
    EXPECT_EQ(DrawInt(g, 3, -9), 3);
    for (int i = 0; i < 2000; ++i) {
        // Half-open, while Random::NextValue is allowed to return 1.
        const double d = DrawUnitDouble(g);
        ASSERT_GE(d, 0.0);
        ASSERT_LT(d, 1.0);
    }
}

TEST(PlatformHaptics, EveryTypeHasAShortPatternOfItsOwn) {
    // Listed by hand: a new type is covered once it is added here, and the final count follows the
    // length of this array.
    const HapticTypes all[] = {HapticTypes::Selection,    HapticTypes::LightImpact,
                               HapticTypes::MediumImpact, HapticTypes::HeavyImpact,
                               HapticTypes::Success,      HapticTypes::Failure};
    std::set<std::vector<int>> patterns;
    for (const HapticTypes t : all) {
        const std::vector<int> p = VibrationPattern(t);
        ASSERT_FALSE(p.empty()) << HapticTypeName(t);
        int total = 0;
        for (const int ms : p) {
            EXPECT_GT(ms, 0) << HapticTypeName(t);
            total += ms;
        }
        EXPECT_LE(total, 400) << HapticTypeName(t);
        patterns.insert(p);
    }
    // The set merges equal patterns, so two types sharing one would bring the size below six.
    EXPECT_EQ(patterns.size(), std::size(all));
}

TEST(PlatformRandom, ClockRandomRepeatsInASeededRun) {
    auto draw = [](ClockRandom& r) {
        std::vector<double> out;
        for (int i = 0; i < 10; ++i)
            out.push_back(i % 2 ? r.NextDouble() : r.Next(-3, 3));
        return out;
    };
    std::vector<double> first;
    // The first run records and the second compares. Each has its own engine with seed 5 and one
    // frame behind it, so a ClockRandom made without a seed must start from the same point both
    // times.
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
    // Both engines are gone by now, so an explicitly seeded ClockRandom has to work without one.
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

// Shows what the latest Frame sampled, not events fed since.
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
    // Each string holds the events of one frame. Held is reported even when a press and its
    // release share a frame, so a quick tap is not lost: "pr" reads true three times. The release
    // of an earlier press reads held false and released true.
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
                // Gives each event its own position, frame number then index: the p of "rp" in
                // frame 2 lands at (2, 1).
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
    // Feeding changes nothing that can be read until a frame samples it.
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
    // At scale 2 the 0.25 s frame counts as 0.5 s, so the clock reads 0.5 + 0.5 = 1.0 while the
    // unscaled delta stays 0.25.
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
    // Frames are counted even while the clock stands still.
    EXPECT_EQ(Time::frameCount(), 4u);
}

// Every job runs exactly once, whatever the number of jobs against the threads.
TEST(PlatformParallelFor, EachJobRunsOnce) {
    // {5, 0} asks for no threads, yet its five jobs must still run; {0, 4} must not call the job,
    // as there is no counter to index.
    for (const auto& [jobs, threads] : std::vector<std::pair<size_t, size_t>>{
             {0, 4}, {1, 4}, {3, 4}, {100, 4}, {100, 1}, {5, 0}}) {
        SCOPED_TRACE(std::to_string(jobs) + " jobs on " + std::to_string(threads));
        // Atomic because jobs may run on several threads. One counter per job tells a skipped job
        // (0) from a repeated one (2).
        std::vector<std::atomic<int>> runs(jobs);
        ParallelFor(jobs, threads, [&](size_t k) { ++runs[k]; });
        // The counts are read straight away, so ParallelFor must not return before its last job is
        // done.
        for (size_t k = 0; k < jobs; ++k)
            EXPECT_EQ(runs[k].load(), 1) << k;
    }
}

}  // namespace
}  // namespace cf
