#pragma once
#include <functional>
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

// One declared field of a component type: the loader, the validator, the scene dump and the
// data-format document all read this.
struct FieldInfo {
    std::string name;
    std::string typeName;
    std::string help;
    JsonValue defaultValue;
    bool required = false;  // a reference that data must set
    bool state = false;     // runtime state: dumped, never set from data
    std::function<void(const nlohmann::ordered_json&, ValidateContext&)> check;
    std::function<void(Component&, const nlohmann::ordered_json&, SpawnContext&,
                       const std::string& scope)>
        read;
    std::function<nlohmann::ordered_json(const Component&)> write;
    // Whether this field is the member a pointer to member names (its type and the pointer, as
    // FieldName passes them): rules name fields by member, so a rename cannot leave one behind.
    std::function<bool(const std::type_info&, const void*)> isMember;
};

class ComponentType {
  public:
    std::string name;
    std::string help;
    std::type_index type = typeid(void);
    std::vector<FieldInfo> fields;
    std::function<std::unique_ptr<Component>()> create;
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
