#pragma once
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/ArtCatalog.h"
#include "platform/JsonValue.h"
#include "platform/TemplateLibrary.h"
#include "platform/Types.h"

namespace cf {

class ComponentType;

// One object of a template as loaded and validated from data.
struct ObjectDesc {
    struct ComponentDesc {
        const ComponentType* type = nullptr;
        JsonValue fields = JsonValue::Object();
        // Path, from the spawn's root, of the template root that object references are relative
        // to: a placed instance keeps resolving references inside itself.
        std::string scope;
    };
    std::string name;
    std::string tag = "Untagged";
    std::string id;
    int layer = 0;
    bool active = true;
    Vec3 position = Vec3(0);
    Vec3 rotation = Vec3(0);  // Euler degrees
    Vec3 scale = Vec3(1);
    std::vector<ComponentDesc> components;
    std::vector<ObjectDesc> children;
};

// A spawnable template: a file of assets/templates or assets/levels, or the scene's objects.
class Template {
  public:
    std::string path;               // relative to the assets folder, e.g. "levels/level_01.json"
    std::vector<ObjectDesc> roots;  // a template has one root; the scene may have several
    // Named by the data but not read yet (a level before it is first played): no roots until
    // TemplateLibrary::Ready reads it.
    bool unread = false;
    const ObjectDesc& root() const { return roots.front(); }
    // The value data gives a field of the root's first component of this type (or a derived
    // type), else the field's declared default; null when the root has no such component.
    nlohmann::ordered_json RootField(std::type_index componentType, const std::string& field) const;
};

}  // namespace cf
