#pragma once
#include <cstdint>

namespace cf {

// What a name a component gives was found to be in the art catalogue, kept with the component
// until the component's names (set only through its setters, which count them) or the
// catalogue change: a frame checks two numbers, not the name.
template <class V>
class ResolvedName {
  public:
    template <class Find>
    V Get(std::uint64_t catalogue, std::uint64_t names, Find&& find) {
        if (catalogue != catalogue_ || names != names_) {
            value_ = find();
            catalogue_ = catalogue;
            names_ = names;
        }
        return value_;
    }

  private:
    std::uint64_t catalogue_ = 0;  // no catalogue has serial 0
    std::uint64_t names_ = 0;
    V value_{};
};

}  // namespace cf
