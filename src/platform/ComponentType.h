#pragma once
#include <array>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/JsonValue.h"

namespace cf {

class Component;
class SpawnContext;

// Collects the problems of one piece of data and the references it makes, for the validator.
class ValidateContext {
  public:
    virtual ~ValidateContext() = default;
    // subpath is appended to the JSON path of the field being checked ("" for the field itself).
    virtual void Error(const std::string& subpath, const std::string& message) = 0;
    // An object reference that must resolve; componentType names a component the object must
    // carry ("" for any object).
    virtual void ObjectRef(const std::string& subpath, const std::string& ref,
                           const std::string& componentType) = 0;
    // A template file that must exist and whose root carries componentType ("" for any).
    virtual void TemplateRef(const std::string& subpath, const std::string& path,
                             const std::string& componentType) = 0;
    // A call by name, as a binding makes it: a known componentType must have the method
    // without an argument (whether the type exists is the caller's to check).
    virtual void Method(const std::string& subpath, const std::string& componentType,
                        const std::string& method) = 0;
};

// The pointer to the member a field reaches, as bytes: the accessors of every field of a type are
// then the same few plain functions of its class and member type.
using FieldMember = std::array<unsigned char, 16>;

// One accessor of a field: a plain function with the field's member beside it. (A std::function
// holding a lambda made a copy, a clone and a type query of each, most of the browser build's
// field code.)
template <class Signature>
class FieldAccessor;
template <class R, class... Args>
class FieldAccessor<R(Args...)> {
  public:
    using Call = R (*)(const FieldMember&, Args...);
    FieldAccessor() = default;
    FieldAccessor(Call call, const FieldMember& member) : call_(call), member_(member) {}
    R operator()(Args... args) const { return call_(member_, static_cast<Args>(args)...); }
    explicit operator bool() const { return call_ != nullptr; }

  private:
    Call call_ = nullptr;
    FieldMember member_{};
};

// One declared field of a component type: the loader, the validator, the scene dump and the
// data-format document all read this.
struct FieldInfo {
    std::string name;
    std::string typeName;
    std::string help;
    JsonValue defaultValue;
    bool required = false;  // a reference that data must set
    bool state = false;     // runtime state: dumped, never set from data
    FieldAccessor<void(const nlohmann::ordered_json&, ValidateContext&)> check;
    FieldAccessor<void(Component&, const nlohmann::ordered_json&, SpawnContext&,
                       const std::string& scope)>
        read;
    FieldAccessor<nlohmann::ordered_json(const Component&)> write;
    // Whether this field is the member a pointer to member names (its type and the pointer, as
    // FieldName passes them): rules name fields by member, so a rename cannot leave one behind.
    FieldAccessor<bool(const std::type_info&, const void*)> isMember;
};

class ComponentType {
  public:
    std::string name;
    std::string help;
    std::type_index type = typeid(void);
    std::vector<FieldInfo> fields;
    std::unique_ptr<Component> (*create)() = nullptr;
    // Methods a binding may call without an argument (a fresh instance's), sorted.
    std::vector<std::string> methods;
    // Names of the registered base types, nearest first, so a reference typed with a base
    // accepts its derived types.
    std::vector<std::type_index> bases;

    const FieldInfo* Field(const std::string& fieldName) const;
    bool IsA(const ComponentType& other) const;
    bool HasMethod(const std::string& method) const;
};

}  // namespace cf
