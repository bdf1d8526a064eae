#pragma once
#include <string>
#include <utility>

#include "platform/ComponentType.h"

namespace cf {

// Checks a part of a field's value with the part's JSON path ("/color", "/states/2") put in
// front of every message and reference, so a problem points at the value that holds it.
class SubFieldContext : public ValidateContext {
  public:
    SubFieldContext(ValidateContext& inner, std::string prefix)
        : inner_(inner), prefix_(std::move(prefix)) {}
    void Error(const std::string& sub, const std::string& msg) override {
        inner_.Error(prefix_ + sub, msg);
    }
    void ObjectRef(const std::string& sub, const std::string& ref, const std::string& t) override {
        inner_.ObjectRef(prefix_ + sub, ref, t);
    }
    void TemplateRef(const std::string& sub, const std::string& p, const std::string& t) override {
        inner_.TemplateRef(prefix_ + sub, p, t);
    }
    void Method(const std::string& sub, const std::string& t, const std::string& m) override {
        inner_.Method(prefix_ + sub, t, m);
    }

  private:
    ValidateContext& inner_;
    std::string prefix_;
};

}  // namespace cf
