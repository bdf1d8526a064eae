/*
 * Covers the sign and random-vector helpers and the list shuffle. The random helpers take no
 * generator as argument, so an Engine is created before they are called, and its seed makes the
 * draws repeatable.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/MathHelper.h"
#include "core/MyList.h"
#include "platform/Engine.h"

namespace cf {
namespace {

TEST(MathHelperTest, SignsTreatZeroAndNaNAsPositive) {
    EXPECT_EQ(MathHelper::GetSign(0), 1);
    EXPECT_EQ(MathHelper::GetSign(-3), -1);
    // Negative zero equals zero in comparisons, and NaN is not less than zero, so neither counts
    // as negative.
    EXPECT_EQ(MathHelper::GetSign(-0.0f), 1.0f);
    EXPECT_EQ(MathHelper::GetSign(std::numeric_limits<float>::quiet_NaN()), 1.0f);
    EXPECT_EQ(MathHelper::GetSign(-0.5f), -1.0f);
}

TEST(MathHelperTest, RandomVectorDrawsSignThenMagnitudePerComponent) {
    Engine e;
    e.random.Seed(99);
    const Vec3 v = MathHelper::RandomVector();
    // The same seed replays the six draws in pairs, sign first: 0.3 then 0.8 would make a
    // component of -0.8.
    Random replay(99);
    float d[6];
    for (float& x : d)
        x = replay.NextValue();
    auto sign = [](float s) { return s >= 0.5f ? 1.0f : -1.0f; };
    EXPECT_FLOAT_EQ(v.x, d[1] * sign(d[0]));
    EXPECT_FLOAT_EQ(v.y, d[3] * sign(d[2]));
    EXPECT_FLOAT_EQ(v.z, d[5] * sign(d[4]));
}

TEST(MyListTest, ShuffleKeepsTheElements) {
    Engine e;
    MyList<int> empty;
    empty.Shuffle();
    EXPECT_TRUE(empty.empty());
    MyList<int> one{7};
    one.Shuffle();
    EXPECT_EQ(one, MyList<int>{7});
    MyList<int> many;
    for (int i = 0; i < 50; ++i)
        many.push_back(i);
    many.Shuffle();
    // Sorting a copy back to 0..49 shows that no element was lost or doubled; the shuffled order
    // itself is not judged.
    std::vector<int> sorted(many.begin(), many.end());
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(sorted[static_cast<size_t>(i)], i);
}

TEST(MyListTest, ShufflesInOneTickOfASeededRunRepeat) {
    Engine e;
    e.SetDeterministic(5);
    MyList<int> a, b;
    for (int i = 0; i < 20; ++i)
        a.push_back(i), b.push_back(i);
    // No frame runs between the two calls, so both shuffles fall in one tick and must give equal
    // lists the same order.
    a.Shuffle();
    b.Shuffle();
    EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace cf
