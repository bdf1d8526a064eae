#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "content/SourceLoc.h"

namespace cf {

class ComponentType;

// A reference a field makes, resolved once the whole tree it is spawned in is known.
struct PendingRef {
    enum class Kind { Object, Template };
    Kind kind = Kind::Object;
    std::string subpath;        // JSON Pointer below the field
    std::string target;         // the object reference or template path as written
    std::string componentType;  // the component the target must carry, "" for any
};

// One field value of a component entry, with where it was written.
struct FieldValue {
    std::string name;
    nlohmann::ordered_json value;
    SourceLoc loc;
    std::vector<PendingRef> refs;
};

// A component of an object being loaded.
struct ComponentData {
    const ComponentType* type = nullptr;
    SourceLoc loc;  // the entry that introduced the component
    std::vector<FieldValue> fields;
    // Path of the object its references are relative to (see ObjectDesc::ComponentDesc).
    std::string scope;

    const FieldValue* Find(const std::string& fieldName) const {
        for (const auto& f : fields)
            if (f.name == fieldName)
                return &f;
        return nullptr;
    }
    void Set(const FieldValue& v) {
        for (auto& f : fields)
            if (f.name == v.name) {
                f = v;
                return;
            }
        fields.push_back(v);
    }
};

}  // namespace cf
