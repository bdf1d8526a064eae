#pragma once
#include <vector>

namespace cf {

class ComponentType;

// Registers every component type the data may name, bases before derived types, and returns
// them in that order. Calling it again returns the same list.
const std::vector<const ComponentType*>& RegisterAllComponents();

}  // namespace cf
