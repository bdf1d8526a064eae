#pragma once
#include <array>
#include <string_view>

namespace cf {

// Specialise for an enumeration used as a field: the names of its values 0, 1, 2, ...
template <class E>
struct EnumNames;

}  // namespace cf
