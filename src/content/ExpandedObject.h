#pragma once
#include <string>
#include <vector>

#include "content/ComponentData.h"
#include "content/SourceLoc.h"
#include "platform/Template.h"
#include "platform/Types.h"

namespace cf {

// One object with its instances and inheritance applied, still knowing where each value came
// from so problems found later are reported where they were written.
struct ExpandedObject {
    std::string name;
    std::string tag = "Untagged";
    std::string id;
    SourceLoc idLoc;
    int layer = 0;
    bool active = true;
    Vec3 position = Vec3(0);
    Vec3 rotation = Vec3(0);
    Vec3 scale = Vec3(1);
    std::vector<ComponentData> components;
    std::vector<ExpandedObject> children;

    // The object as templates hold it, its values moved out: a loaded tree is let go once
    // checked, and copying then freeing every value was most of the start.
    ObjectDesc TakeDesc() {
        ObjectDesc d;
        d.name = std::move(name);
        d.tag = std::move(tag);
        d.id = std::move(id);
        d.layer = layer;
        d.active = active;
        d.position = position;
        d.rotation = rotation;
        d.scale = scale;
        d.components.reserve(components.size());
        for (auto& c : components) {
            ObjectDesc::ComponentDesc& cd = d.components.emplace_back();
            cd.type = c.type;
            cd.scope = std::move(c.scope);
            // A component's fields are unique by name (ComponentData::Set).
            auto& fields = cd.fields.get();
            for (auto& f : c.fields)
                fields.emplace(std::move(f.name), std::move(f.value));
        }
        d.children.reserve(children.size());
        for (auto& child : children)
            d.children.push_back(child.TakeDesc());
        return d;
    }
};

}  // namespace cf
