/*
 * Looks component types up by data name or by C++ type, giving null for an unknown one.
 */
#include "platform/ComponentRegistry.h"

namespace cf {

// Built on first use, so it is ready even for a call made during static initialisation.
ComponentRegistry& ComponentRegistry::Global() {
    static ComponentRegistry registry;
    return registry;
}

const ComponentType* ComponentRegistry::Find(const std::string& name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second.get();
}

const ComponentType* ComponentRegistry::Find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

std::string RegisteredTypeName(std::type_index t) {
    const ComponentType* ct = ComponentRegistry::Global().Find(t);
    return ct ? ct->name : "";
}

}  // namespace cf
