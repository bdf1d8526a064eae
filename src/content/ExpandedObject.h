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

    ObjectDesc ToDesc() const {
        ObjectDesc d;
        d.name = name;
        d.tag = tag;
        d.id = id;
        d.layer = layer;
        d.active = active;
        d.position = position;
        d.rotation = rotation;
        d.scale = scale;
        for (const auto& c : components) {
            ObjectDesc::ComponentDesc cd;
            cd.type = c.type;
            cd.scope = c.scope;
            for (const auto& f : c.fields)
                cd.fields.get()[f.name] = f.value;
            d.components.push_back(std::move(cd));
        }
        for (const auto& child : children)
            d.children.push_back(child.ToDesc());
        return d;
    }
};

}  // namespace cf
