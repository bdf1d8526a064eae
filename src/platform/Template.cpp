#include "platform/Template.h"

namespace cf {

Template& TemplateLibrary::Add(std::unique_ptr<Template> t) {
    auto& slot = templates_[t->path];
    slot = std::move(t);
    return *slot;
}

const Template* TemplateLibrary::Find(const std::string& path) const {
    auto it = templates_.find(path);
    return it == templates_.end() ? nullptr : it->second.get();
}

}  // namespace cf
