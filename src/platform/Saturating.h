#pragma once
#include <limits>

namespace cf {

// a + b held at the limits of int instead of wrapping: counters read from a file may already
// stand at the limit, and one more coin must not turn a fortune into a debt.
constexpr int SaturatingAdd(int a, int b) {
    int sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
    return sum;
}

constexpr int SaturatingSub(int a, int b) {
    int diff = 0;
    if (__builtin_sub_overflow(a, b, &diff))
        return b < 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
    return diff;
}

}  // namespace cf
