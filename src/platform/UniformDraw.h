#pragma once
// Maps a 32-bit generator's output onto ranges the same way on every standard library. The
// standard distributions are free to differ between implementations, and they do, so a seed
// would play a different game in the browser than on the desktop.
#include <cstdint>
#include <random>

namespace cf {

// Uniform in [0, range), for 1 <= range <= 2^32; unbiased (Lemire's multiply-and-reject).
inline std::uint32_t DrawBelow(std::mt19937& gen, std::uint64_t range) {
    if (range >= (std::uint64_t{1} << 32))
        return static_cast<std::uint32_t>(gen());
    const auto r = static_cast<std::uint32_t>(range);
    std::uint64_t m = std::uint64_t{static_cast<std::uint32_t>(gen())} * r;
    if (static_cast<std::uint32_t>(m) < r) {
        const std::uint32_t threshold = static_cast<std::uint32_t>(-r) % r;
        while (static_cast<std::uint32_t>(m) < threshold)
            m = std::uint64_t{static_cast<std::uint32_t>(gen())} * r;
    }
    return static_cast<std::uint32_t>(m >> 32);
}

// Uniform in [min, max) over all of int; min when max <= min.
inline int DrawInt(std::mt19937& gen, int min, int max) {
    if (max <= min)
        return min;
    const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
    return static_cast<int>(static_cast<std::int64_t>(min) + DrawBelow(gen, span));
}

// Uniform in [0, 1) with 53 random bits.
inline double DrawUnitDouble(std::mt19937& gen) {
    const std::uint64_t high = static_cast<std::uint32_t>(gen()) >> 5;  // 27 bits
    const std::uint64_t low = static_cast<std::uint32_t>(gen()) >> 6;   // 26 bits
    return static_cast<double>((high << 26) | low) * (1.0 / 9007199254740992.0);
}

}  // namespace cf
