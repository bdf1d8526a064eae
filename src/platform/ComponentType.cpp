/*
 * Searches the fields, bases and methods that registration gathered for a type.
 */
#include "platform/ComponentType.h"

#include <algorithm>

namespace cf {

const FieldInfo* ComponentType::Field(const std::string& fieldName) const {
    for (const auto& f : fields)
        if (f.name == fieldName)
            return &f;
    return nullptr;
}

bool ComponentType::IsA(const ComponentType& other) const {
    if (other.type == type)
        return true;
    // The bases do not hold the type itself, hence the separate test above.
    return std::find(bases.begin(), bases.end(), other.type) != bases.end();
}

bool ComponentType::HasMethod(const std::string& method) const {
    // Needs methods sorted; otherwise names in the list could be missed.
    return std::binary_search(methods.begin(), methods.end(), method);
}

}  // namespace cf
