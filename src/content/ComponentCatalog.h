#pragma once

namespace cf {

// Registers every component type the data may name, bases before derived types.
void RegisterAllComponents();

}  // namespace cf
