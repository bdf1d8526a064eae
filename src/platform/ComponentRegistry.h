#pragma once
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/ComponentType.h"
#include "platform/FieldCodec.h"

namespace cf {

namespace detail {

template <class M>
void CheckField(const FieldMember&, const Json& j, ValidateContext& c) {
    Codec<M>::Check(j, c);
}

}  // namespace detail

// Builds the field list of one component type; used inside T::Describe.
template <class T>
class Fields {
  public:
    explicit Fields(ComponentType& type) : type_(type) {}

    // A field set from data (editor-set).
    template <class M>
    Fields& Field(const std::string& name, M T::*member, const std::string& help) {
        Add(name, member, help, false);
        return *this;
    }
    // Runtime state: shown in dumps, refused in data.
    template <class M>
    Fields& State(const std::string& name, M T::*member, const std::string& help) {
        Add(name, member, help, true);
        return *this;
    }
    // Marks the field added last as a reference that data must set.
    Fields& Required() {
        type_.fields.back().required = true;
        return *this;
    }
    // Fields of a registered base, first, as the records and dumps list them.
    template <class B>
    Fields& Base();

  private:
    template <class M>
    static M T::*Unpack(const FieldMember& bytes) {
        M T::*member;
        std::memcpy(&member, bytes.data(), sizeof member);
        return member;
    }
    template <class M>
    static void ReadField(const FieldMember& m, Component& c, const Json& j, SpawnContext& ctx,
                          const std::string& scope) {
        Codec<M>::Read(j, static_cast<T&>(c).*Unpack<M>(m), ctx, scope);
    }
    template <class M>
    static Json WriteField(const FieldMember& m, const Component& c) {
        return Codec<M>::Write(static_cast<const T&>(c).*Unpack<M>(m));
    }
    template <class M>
    static bool IsField(const FieldMember& m, const std::type_info& t, const void* query) {
        return t == typeid(M T::*) && *static_cast<M T::*const*>(query) == Unpack<M>(m);
    }
    template <class M>
    void Add(const std::string& name, M T::*member, const std::string& help, bool state) {
        static_assert(sizeof member <= sizeof(FieldMember));
        FieldMember bytes{};
        std::memcpy(bytes.data(), &member, sizeof member);
        FieldInfo f;
        f.name = name;
        f.typeName = Codec<M>::Name();
        f.help = help;
        f.state = state;
        f.check = {&detail::CheckField<M>, bytes};
        f.read = {&ReadField<M>, bytes};
        f.write = {&WriteField<M>, bytes};
        f.isMember = {&IsField<M>, bytes};
        type_.fields.push_back(std::move(f));
    }
    ComponentType& type_;
};

// Every component type the data may name.
class ComponentRegistry {
  public:
    static ComponentRegistry& Global();

    // T needs a default constructor and `static void Describe(Fields<T>&)`.
    template <class T>
    const ComponentType& Register(const std::string& name, const std::string& help) {
        if (auto* existing = Find(std::type_index(typeid(T))))
            return *existing;
        if (Find(name))
            throw std::logic_error("two component types registered as " + name);
        auto t = std::make_unique<ComponentType>();
        t->name = name;
        t->help = help;
        t->type = typeid(T);
        t->create = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
        Fields<T> f(*t);
        T::Describe(f);
        {
            T sample;
            for (auto& field : t->fields)
                field.defaultValue = field.write(sample);
            t->methods = sample.MethodNames();
        }
        auto& slot = byName_[name];
        slot = std::move(t);
        byType_[slot->type] = slot.get();
        order_.push_back(slot.get());
        return *slot;
    }

    const ComponentType* Find(const std::string& name) const;
    const ComponentType* Find(std::type_index type) const;
    const std::vector<const ComponentType*>& all() const { return order_; }

  private:
    std::map<std::string, std::unique_ptr<ComponentType>> byName_;
    // Asked for every component attached and every field a rule names: hashed, as the
    // ordered compare of type names was a tenth of the start.
    std::unordered_map<std::type_index, const ComponentType*> byType_;
    std::vector<const ComponentType*> order_;
};

// The data name of a declared field, found by its member: a field renamed in the class fails to
// compile where it is named, one left out of Describe throws here.
template <class T, class M>
requires(!std::is_function_v<M>) const std::string& FieldName(M T::*member) {
    const ComponentType* type = ComponentRegistry::Global().Find(std::type_index(typeid(T)));
    if (type)
        for (const auto& f : type->fields)
            if (f.isMember && f.isMember(typeid(member), &member))
                return f.name;
    throw std::logic_error(std::string("a rule names a member that no registered Describe "
                                       "declares, of ") +
                           (type ? type->name : typeid(T).name()));
}

template <class T>
template <class B>
Fields<T>& Fields<T>::Base() {
    const ComponentType* base = ComponentRegistry::Global().Find(std::type_index(typeid(B)));
    if (!base)
        throw std::logic_error("base type registered after its derived type");
    for (const auto& f : base->fields)
        type_.fields.push_back(f);
    type_.bases.push_back(base->type);
    for (const auto& b : base->bases)
        type_.bases.push_back(b);
    return *this;
}

}  // namespace cf
