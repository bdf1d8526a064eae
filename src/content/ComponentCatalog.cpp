#include "content/ComponentCatalog.h"

#include "platform/ComponentRegistry.h"

namespace cf {

void RegisterAllComponents() {}

}  // namespace cf
