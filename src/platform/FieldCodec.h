/*
 * Converts component fields to and from JSON with one Codec per field type, picked at compile time
 * from the type of the member. Fields::Add binds a codec's Check, Read and Write into a FieldInfo,
 * and Register also calls Write on a sample to record the defaults. Check reports problems to the
 * context, while Read mostly takes the shape for granted, so data has to pass Check first and the
 * two must be changed together. Runtime-only kinds refuse all data in Check and have an empty
 * Read.
 */
#pragma once
// How each field type is checked, read from data and written to a dump.
#include <fmt/format.h>

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/Button.h"
#include "platform/ComponentType.h"
#include "platform/EnumNames.h"
#include "platform/GameObject.h"
#include "platform/JsonRecord.h"
#include "platform/Math3D.h"
#include "platform/Ref.h"
#include "platform/Routine.h"
#include "platform/Scene.h"
#include "platform/ScenePath.h"
#include "platform/SubFieldContext.h"
#include "platform/TemplateRef.h"
#include "platform/Types.h"

namespace cf {

using Json = nlohmann::ordered_json;

// ComponentRegistry.h includes this header, so the lookup is only declared here and defined in
// ComponentRegistry.cpp; including the registry would make a cycle.
class ComponentRegistry;
std::string RegisteredTypeName(std::type_index t);  // "" for an unregistered type

namespace detail {
// Declared ahead because Codec<float> is a full specialisation, whose body must find the name
// before the definition further down.
inline bool FitsFloat(const Json& j);
}

// Left undefined, so declaring a field of a type without a codec fails to compile. The second
// parameter exists for the enable_if conditions of the enum and record codecs.
template <class M, class = void>
struct Codec;

template <>
struct Codec<bool> {
    static std::string Name() { return "bool"; }
    static void Check(const Json& j, ValidateContext& c) {
        if (!j.is_boolean())
            c.Error("", "expected true or false");
    }
    static void Read(const Json& j, bool& m, SpawnContext&, const std::string&) {
        // get throws on a value of another JSON type; it does not convert a number or a string to
        // bool.
        m = j.get<bool>();
    }
    static Json Write(const bool& m) { return m; }
};

template <>
struct Codec<int> {
    static std::string Name() { return "int"; }
    static void Check(const Json& j, ValidateContext& c) {
        // A number with a fraction part, even 3.0, is not an integer here. Unsigned values are
        // compared as unsigned: 18446744073709551615 read as long long would become -1 and pass
        // the range test.
        if (!j.is_number_integer())
            c.Error("", "expected an integer");
        else if (j.is_number_unsigned()
                     ? j.get<unsigned long long>() > INT32_MAX
                     : (j.get<long long>() < INT32_MIN || j.get<long long>() > INT32_MAX))
            c.Error("", "integer out of range");
    }
    static void Read(const Json& j, int& m, SpawnContext&, const std::string&) { m = j.get<int>(); }
    static Json Write(const int& m) { return m; }
};

template <>
struct Codec<float> {
    static std::string Name() { return "float"; }
    static void Check(const Json& j, ValidateContext& c) {
        // The type test comes first because FitsFloat reads a double, which throws on a
        // non-number. Whole numbers such as 3 are accepted.
        if (!j.is_number())
            c.Error("", "expected a number");
        else if (!detail::FitsFloat(j))
            c.Error("", "number out of range");
    }
    static void Read(const Json& j, float& m, SpawnContext&, const std::string&) {
        m = j.get<float>();
    }
    static Json Write(const float& m) { return m; }
};

template <>
struct Codec<std::string> {
    static std::string Name() { return "string"; }
    static void Check(const Json& j, ValidateContext& c) {
        if (!j.is_string())
            c.Error("", "expected a string");
    }
    static void Read(const Json& j, std::string& m, SpawnContext&, const std::string&) {
        m = j.get<std::string>();
    }
    static Json Write(const std::string& m) { return m; }
};

namespace detail {
// Compares as double, before any narrowing: 1e39 is finite as a double but beyond the largest
// float, about 3.4e38, so it is refused.
inline bool FitsFloat(const Json& j) {
    const double v = j.get<double>();
    return std::isfinite(v) &&
           std::fabs(v) <= static_cast<double>(std::numeric_limits<float>::max());
}
// Both size limits are inclusive. The vector, rotation and color codecs rely on this test, since
// their Read indexes the elements without looking at the size.
inline bool IsNumberArray(const Json& j, size_t minN, size_t maxN) {
    if (!j.is_array() || j.size() < minN || j.size() > maxN)
        return false;
    for (const auto& e : j)
        if (!e.is_number() || !FitsFloat(e))
            return false;
    return true;
}
}  // namespace detail

template <>
struct Codec<Vec2> {
    static std::string Name() { return "vec2"; }
    static void Check(const Json& j, ValidateContext& c) {
        if (!detail::IsNumberArray(j, 2, 2))
            c.Error("", "expected [x, y]");
    }
    static void Read(const Json& j, Vec2& m, SpawnContext&, const std::string&) {
        m = Vec2(j[0].get<float>(), j[1].get<float>());
    }
    static Json Write(const Vec2& m) { return Json::array({m.x, m.y}); }
};

template <>
struct Codec<Vec3> {
    static std::string Name() { return "vec3"; }
    static void Check(const Json& j, ValidateContext& c) {
        if (!detail::IsNumberArray(j, 3, 3))
            c.Error("", "expected [x, y, z]");
    }
    static void Read(const Json& j, Vec3& m, SpawnContext&, const std::string&) {
        m = Vec3(j[0].get<float>(), j[1].get<float>(), j[2].get<float>());
    }
    static Json Write(const Vec3& m) { return Json::array({m.x, m.y, m.z}); }
};

// Rotations are written as Euler angles in degrees.
template <>
struct Codec<Quat> {
    static std::string Name() { return "rotation (Euler degrees [x, y, z])"; }
    static void Check(const Json& j, ValidateContext& c) {
        if (!detail::IsNumberArray(j, 3, 3))
            c.Error("", "expected Euler angles [x, y, z]");
    }
    static void Read(const Json& j, Quat& m, SpawnContext&, const std::string&) {
        // Only the rotation is kept, not the angles: [0, 370, 0] and [0, 10, 0] mean the same one,
        // so a dump may show other numbers than the data did.
        m = math::Euler(j[0].get<float>(), j[1].get<float>(), j[2].get<float>());
    }
    static Json Write(const Quat& m) {
        const Vec3 e = math::EulerAngles(m);
        return Json::array({e.x, e.y, e.z});
    }
};

template <>
struct Codec<Color> {
    static std::string Name() { return "color ([r, g, b] or [r, g, b, a], 0..1)"; }
    static void Check(const Json& j, ValidateContext& c) {
        if (!detail::IsNumberArray(j, 3, 4))
            c.Error("", "expected [r, g, b] or [r, g, b, a]");
    }
    static void Read(const Json& j, Color& m, SpawnContext&, const std::string&) {
        // Alpha may be left out and is then 1, so [1, 0, 0] becomes opaque red. Write gives all
        // four numbers either way.
        m = Color{j[0].get<float>(), j[1].get<float>(), j[2].get<float>(),
                  j.size() > 3 ? j[3].get<float>() : 1.0f};
    }
    static Json Write(const Color& m) { return Json::array({m.r, m.g, m.b, m.a}); }
};

template <class E>
struct Codec<E, std::enable_if_t<std::is_enum_v<E>>> {
    // The text doubles as the error message of Check. For RenderMode it lists "ScreenSpaceOverlay"
    // "ScreenSpaceCamera" "WorldSpace" after the opening words.
    static std::string Name() {
        std::string s = "one of";
        for (auto n : EnumNames<E>::names)
            s += fmt::format(" \"{}\"", n);
        return s;
    }
    // Takes a value by number or by exact name and returns -1 for anything else. For RenderMode, 2
    // and "WorldSpace" both give 2, while 3, 1.5 and "worldspace" give -1. EnumNames must list the
    // names in value order from 0, as the position found is the value.
    static int IndexOf(const Json& j) {
        if (j.is_number_integer()) {
            const auto v = j.get<long long>();
            // The range is tested before narrowing to int, so a huge number cannot wrap round to a
            // valid index.
            return (v >= 0 && v < static_cast<long long>(EnumNames<E>::names.size()))
                       ? static_cast<int>(v)
                       : -1;
        }
        if (j.is_string()) {
            const auto s = j.get<std::string>();
            for (size_t i = 0; i < EnumNames<E>::names.size(); ++i)
                if (EnumNames<E>::names[i] == s)
                    return static_cast<int>(i);
        }
        return -1;
    }
    static void Check(const Json& j, ValidateContext& c) {
        if (IndexOf(j) < 0)
            c.Error("", "expected " + Name());
    }
    static void Read(const Json& j, E& m, SpawnContext&, const std::string&) {
        // Needs data that passed Check; otherwise the -1 would be cast into the enum.
        m = static_cast<E>(IndexOf(j));
    }
    static Json Write(const E& m) {
        // A negative value turns into a very large index here, so it fails the bound below and is
        // dumped as a plain number, like other values without a name.
        const auto i = static_cast<size_t>(m);
        return i < EnumNames<E>::names.size() ? Json(std::string(EnumNames<E>::names[i]))
                                              : Json(static_cast<int>(m));
    }
};

// An object reference inside the template: "" or null for none, "." for the template root,
// "A/B" for a path below it, "#id" for the object with that id.
template <class T>
struct Codec<Ref<T>> {
    // Empty means any object will do. That is the answer for GameObject, and also for a T that is
    // not registered at the time of the call.
    static std::string TargetName() {
        if constexpr (std::is_same_v<T, GameObject>)
            return "";
        else
            return RegisteredTypeName(typeid(T));
    }
    static std::string Name() {
        const auto t = TargetName();
        return t.empty() ? "object reference" : "reference to a " + t;
    }
    static void Check(const Json& j, ValidateContext& c) {
        if (j.is_null())
            return;
        if (!j.is_string()) {
            c.Error("", "expected an object reference (a path string or \"#id\")");
            return;
        }
        // An empty string passes as no reference, just as null does. Whether the field may stay
        // unset is not judged here; FieldInfo keeps that in its required flag.
        if (!j.get<std::string>().empty())
            c.ObjectRef("", j.get<std::string>(), TargetName());
    }
    static void Read(const Json& j, Ref<T>& m, SpawnContext& ctx, const std::string& scope) {
        // Cleared first, so a value that is no string or does not resolve leaves no reference
        // rather than the previous one.
        m = nullptr;
        if (!j.is_string())
            return;
        GameObject* o = ctx.ResolveObject(scope, j.get<std::string>());
        if (!o)
            return;
        // The data names an object; for a component type the reference goes to that object's
        // component of type T.
        if constexpr (std::is_same_v<T, GameObject>)
            m = o;
        else
            m = o->GetComponent<T>();
    }
    static Json Write(const Ref<T>& m) {
        if (!m)
            return nullptr;
        // By scene path: many objects share a name.
        if constexpr (std::is_same_v<T, GameObject>)
            return ScenePath::Of(*m);
        else
            return ScenePath::Of(m->gameObject());
    }
};

// Names a template file instead of an object in the scene, so Check reports through TemplateRef
// and Read has no use for the scope.
template <class T>
struct Codec<TemplateRef<T>> {
    static std::string TargetName() {
        if constexpr (std::is_same_v<T, GameObject>)
            return "";
        else
            return RegisteredTypeName(typeid(T));
    }
    static std::string Name() {
        const auto t = TargetName();
        return t.empty() ? "template file" : "template file whose root is a " + t;
    }
    static void Check(const Json& j, ValidateContext& c) {
        if (j.is_null())
            return;
        if (!j.is_string()) {
            c.Error("", "expected a template file path");
            return;
        }
        if (!j.get<std::string>().empty())
            c.TemplateRef("", j.get<std::string>(), TargetName());
    }
    static void Read(const Json& j, TemplateRef<T>& m, SpawnContext& ctx, const std::string&) {
        // Null, or anything else that is not a string, gives an empty reference without asking the
        // context.
        m = TemplateRef<T>(j.is_string() ? ctx.ResolveTemplate(j.get<std::string>()) : nullptr);
    }
    static Json Write(const TemplateRef<T>& m) {
        return m.get() ? Json(TemplatePath(*m.get())) : Json(nullptr);
    }
};

template <class E>
struct Codec<std::vector<E>> {
    static std::string Name() { return "array of " + Codec<E>::Name(); }
    static void Check(const Json& j, ValidateContext& c);
    static void Read(const Json& j, std::vector<E>& m, SpawnContext& ctx,
                     const std::string& scope) {
        // Data replaces the list, including any entries the component's constructor put there.
        m.clear();
        for (const auto& e : j) {
            // A fresh value for each element, so nothing carries over from the one before.
            E v{};
            Codec<E>::Read(e, v, ctx, scope);
            m.push_back(std::move(v));
        }
    }
    static Json Write(const std::vector<E>& m) {
        // Starts as an array so that an empty list is dumped as [] and not as null.
        Json a = Json::array();
        for (const auto& e : m)
            a.push_back(Codec<E>::Write(e));
        return a;
    }
};

template <class E>
void Codec<std::vector<E>>::Check(const Json& j, ValidateContext& c) {
    if (!j.is_array()) {
        c.Error("", "expected an array");
        return;
    }
    for (size_t i = 0; i < j.size(); ++i) {
        // Element codecs report against an empty subpath, so the wrapper supplies the index: the
        // third element is checked under [2]. Arrays inside arrays nest these wrappers.
        SubFieldContext ic(c, fmt::format("[{}]", i));
        Codec<E>::Check(j[i], ic);
    }
}

// A button's click action: {"target": object reference, "component": type, "method": name}.
template <>
struct Codec<Button::Action> {
    static std::string Name() { return "click action {target, component, method}"; }
    // Stops early only when the value is not an object; after that each part is tested on its own,
    // so one pass can report several problems.
    static void Check(const Json& j, ValidateContext& c) {
        if (!j.is_object()) {
            c.Error("", "expected {\"target\": ..., \"component\": ..., \"method\": ...}");
            return;
        }
        // Reports a misspelt key by its own name, besides the missing key it leaves behind.
        for (const auto& [k, v] : j.items())
            if (k != "target" && k != "component" && k != "method")
                c.Error("/" + k, "unknown key");
        // contains goes first because indexing a const JSON object with an absent key is not
        // allowed.
        for (const char* k : {"component", "method"})
            if (!j.contains(k) || !j[k].is_string() || j[k].get<std::string>().empty())
                c.Error(std::string("/") + k, "expected a non-empty string");
        // Unlike a plain object reference, the target may not be null or empty. When it is given,
        // the object must also carry the named component.
        if (!j.contains("target") || !j["target"].is_string() ||
            j["target"].get<std::string>().empty())
            c.Error("/target", "expected an object reference");
        else if (j.contains("component") && j["component"].is_string())
            c.ObjectRef("/target", j["target"].get<std::string>(),
                        j["component"].get<std::string>());
        // The conditions repeat the tests above so that a missing or empty method, already
        // reported, is not looked up as well.
        if (j.contains("component") && j["component"].is_string() && j.contains("method") &&
            j["method"].is_string() && !j["method"].get<std::string>().empty())
            c.Method("/method", j["component"].get<std::string>(), j["method"].get<std::string>());
    }
    static void Read(const Json& j, Button::Action& m, SpawnContext& ctx,
                     const std::string& scope) {
        // Shares the reference codec, so a target that does not resolve becomes null. All three
        // keys must be present, which Check makes sure of.
        Codec<Ref<GameObject>>::Read(j["target"], m.target, ctx, scope);
        m.component = j["component"].get<std::string>();
        m.method = j["method"].get<std::string>();
    }
    static Json Write(const Button::Action& m) {
        return Json{{"target", m.target ? Json(ScenePath::Of(*m.target)) : Json(nullptr)},
                    {"component", m.component},
                    {"method", m.method}};
    }
};

// A stored record (a type listing its fields with a Fields(V&) member template) is runtime
// state: dumped as its JSON object, never set from data.
template <class R>
    struct Codec < R,
    std::enable_if_t < std::is_class_v<R>&& requires(R& r, JsonRecord::Writer& w) {
    // Selects the classes whose Fields accepts a Writer; other classes without a codec still fail
    // to compile.
    r.Fields(w);
} >> {static std::string Name(){return "record";
}  // namespace cf
static void Check(const Json&, ValidateContext& c) {
    c.Error("", "a record cannot be set from data");
}
static void Read(const Json&, R&, SpawnContext&, const std::string&) {}
static Json Write(const R& m) {
    // An object from the start, so a record that writes no fields is dumped as {} and not as null.
    Json j = Json::object();
    JsonRecord::Writer w{j};
    // Fields is called on a non-const record, so the const has to be cast away. This holds only as
    // long as Fields leaves the record unchanged when given a Writer.
    const_cast<R&>(m).Fields(w);
    return j;
}
}
;

// Routine handles are runtime state; a dump shows whether the last routine still runs.
template <>
struct Codec<RoutineHandle> {
    static std::string Name() { return "routine handle"; }
    static void Check(const Json&, ValidateContext& c) {
        c.Error("", "a routine handle cannot be set from data");
    }
    // Leaves the handle as it is; a running routine is not affected by data.
    static void Read(const Json&, RoutineHandle&, SpawnContext&, const std::string&) {}
    // Tells three states apart: null for an empty handle, "running" while the routine goes on and
    // "ended" afterwards.
    static Json Write(const RoutineHandle& m) {
        if (m.IsEmpty())
            return nullptr;
        return m.IsRunning() ? "running" : "ended";
    }
};

}  // namespace cf
