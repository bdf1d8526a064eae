#pragma once
#include <string>

namespace cf {

class Template;

// The file a template was loaded from, relative to the assets folder: for code that needs only
// the name, without the template's whole declaration.
const std::string& TemplatePath(const Template& t);

// A field naming a template file, whose root carries a T (or any object for GameObject).
template <class T>
class TemplateRef {
  public:
    TemplateRef() = default;
    explicit TemplateRef(const Template* t) : template_(t) {}
    const Template* get() const { return template_; }
    explicit operator bool() const { return template_ != nullptr; }
    bool operator==(const TemplateRef&) const = default;

  private:
    const Template* template_ = nullptr;
};

}  // namespace cf
