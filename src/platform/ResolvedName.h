#pragma once
#include <cstdint>
#include <string>

namespace cf {

// What a name a component gives was found to be in the art catalogue, kept with the component
// until the name or the catalogue changes. The game assigns its renderers' fields directly, so
// a change is seen by one compare of the name, not by a search of the catalogue.
template <class V>
class ResolvedName {
  public:
    template <class Find>
    V Get(std::uint64_t catalogue, const std::string& name, Find&& find) {
        if (catalogue != catalogue_ || name != name_) {
            name_ = name;
            value_ = find(name);
            catalogue_ = catalogue;
        }
        return value_;
    }

  private:
    std::uint64_t catalogue_ = 0;  // no catalogue has serial 0
    std::string name_;
    V value_{};
};

}  // namespace cf
