#include "content/ComponentCatalog.h"

#include "platform/ComponentRegistry.h"

namespace cf {

const std::vector<const ComponentType*>& RegisterAllComponents() {
    static const std::vector<const ComponentType*> types = [] {
        std::vector<const ComponentType*> t;
        auto& r = ComponentRegistry::Global();
        (void)r;
        return t;
    }();
    return types;
}

}  // namespace cf
