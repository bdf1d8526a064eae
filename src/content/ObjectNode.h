#pragma once
#include <optional>
#include <string>
#include <vector>

#include "content/ComponentData.h"
#include "content/SourceLoc.h"
#include "platform/Types.h"

namespace cf {

// One object as written in a file, before instances and inheritance are applied: only the keys
// the file sets are present, so they can override a placed template.
struct ObjectNode {
    SourceLoc loc;
    std::optional<std::string> name;
    std::optional<std::string> tag;
    std::optional<std::string> id;
    SourceLoc idLoc;
    std::optional<int> layer;
    std::optional<bool> active;
    std::optional<Vec3> position;
    std::optional<Vec3> rotation;
    std::optional<Vec3> scale;
    // The template this object starts from ("instance" or, on a file's root, "inherits").
    std::string base;
    SourceLoc baseLoc;
    std::vector<ComponentData> components;
    std::vector<ObjectNode> children;
};

}  // namespace cf
