#pragma once
#include <utility>
#include <vector>

#include "platform/ClockRandom.h"

namespace cf {

// The ordinary growable list with an in-place shuffle.
template <class T>
class MyList : public std::vector<T> {
  public:
    using std::vector<T>::vector;

    // Fisher-Yates in Durstenfeld's form, with a fresh clock-seeded generator per call.
    void Shuffle() {
        int n = static_cast<int>(this->size());
        if (n <= 1)
            return;
        ClockRandom rng;
        while (n > 1) {
            const int k = rng.Next(n);
            --n;
            std::swap((*this)[static_cast<size_t>(k)], (*this)[static_cast<size_t>(n)]);
        }
    }
};

}  // namespace cf
