/*
 * Looks up what a template's root gives a component field, and keeps the library's templates by
 * path. Find hands back an entry whether or not it has been read, so Ready has to succeed before
 * the roots of an unread one are used.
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
        if (!c.type || !c.type->IsA(*wanted))
            continue;
        if (auto it = c.fields.get().find(field); it != c.fields.get().end())
            return *it;
        // The first matching component settles the answer: a field it does not declare gives null,
        // and later components are not tried.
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
    // A template already under this path is destroyed here, which ends pointers to it.
    auto& slot = templates_[t->path];
    slot = std::move(t);
    return *slot;
}

bool TemplateLibrary::Ready(const Template& t, std::string* error) const {
    if (!t.unread)
        return true;
    auto it = templates_.find(t.path);
    std::string why;
    bool read = false;
    // Compares addresses as well, since another template may carry the same path; the entry also
    // gives Load the non-const access that t lacks.
    if (it == templates_.end() || it->second.get() != &t)
        why = t.path + ": not a template of this library";
    else if (!source_)
        why = t.path + ": nowhere to read it from";
    else
        read = source_->Load(*it->second, why);
    if (read)
        it->second->unread = false;
    if (!read && error)
        *error = std::move(why);
    return read;
}

const Template* TemplateLibrary::Find(const std::string& path) const {
    auto it = templates_.find(path);
    return it == templates_.end() ? nullptr : it->second.get();
}

}  // namespace cf
