/*
 * Keeps templates by path and answers what value a field of a template's root component has.
 */
#include "platform/Template.h"

#include <nlohmann/json.hpp>

#include "platform/ComponentRegistry.h"

namespace cf {

nlohmann::ordered_json Template::RootField(std::type_index componentType,
                                           const std::string& field) const {
    const ComponentType* wanted = ComponentRegistry::Global().Find(componentType);
    if (!wanted || roots.empty())
        return nullptr;
    for (const auto& c : root().components) {
        // The first component that passes IsA decides; later ones are not looked at.
        if (!c.type || !c.type->IsA(*wanted))
            continue;
        // A value stored in the template wins over the type's default; a field found in neither
        // gives null.
        if (auto it = c.fields.get().find(field); it != c.fields.get().end())
            return *it;
        const FieldInfo* f = c.type->Field(field);
        return f ? f->defaultValue.get() : nlohmann::ordered_json(nullptr);
    }
    return nullptr;
}

TemplateLibrary::TemplateLibrary() = default;
TemplateLibrary::~TemplateLibrary() = default;

const std::string& TemplatePath(const Template& t) {
    return t.path;
}

Template& TemplateLibrary::Add(std::unique_ptr<Template> t) {
    // The path is read before t is moved from. A second template with the same path replaces the
    // first.
    auto& slot = templates_[t->path];
    slot = std::move(t);
    return *slot;
}

const Template* TemplateLibrary::Find(const std::string& path) const {
    auto it = templates_.find(path);
    return it == templates_.end() ? nullptr : it->second.get();
}

}  // namespace cf
