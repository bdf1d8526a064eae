/*
 * Walks parsed JSON recursively: Parse reads one object's keys and hands its arrays to
 * ParseComponents and ParseChildren, and the latter calls Parse again for each child. Problems go
 * to a shared ErrorSink with the place they were found, and reading goes on wherever the rest
 * still makes sense, so one pass reports many mistakes. Component fields are looked up in the
 * global ComponentRegistry, which must therefore know the component types before parsing starts.
 * References to objects and templates are only collected here. The object counters and the set of
 * stopped files live across calls, so one parser is meant to read a whole folder, file after file.
 */
#include "content/ObjectParser.h"

#include <fmt/format.h>
#include <cfloat>
#include <climits>
#include <cmath>
#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "platform/ComponentRegistry.h"
#include "platform/ComponentType.h"

namespace cf {

namespace {

constexpr float kMaxScale = 1000;

using Json = nlohmann::ordered_json;

// Codecs give element positions as "[3]"; the loader reports JSON Pointers ("/3").
std::string PointerFromSubpath(const std::string& sub) {
    // "[2][0]" becomes "/2/0": each bracket pair turns into one pointer step and other characters
    // are copied unchanged.
    std::string out;
    for (size_t i = 0; i < sub.size(); ++i) {
        if (sub[i] != '[') {
            out += sub[i];
            continue;
        }
        const size_t close = sub.find(']', i);
        // An unclosed bracket is copied as it stands, so a malformed subpath still shows up in the
        // message.
        if (close == std::string::npos) {
            out += sub.substr(i);
            break;
        }
        out += "/" + sub.substr(i + 1, close - i - 1);
        // The loop's own increment then steps past the closing bracket.
        i = close;
    }
    return out;
}

// Runs a field's own check, keeping its references for when the spawned tree is known.
class FieldCheckContext : public ValidateContext {
  public:
    // Both references are borrowed: the field must stay where it is for as long as the context is
    // used.
    FieldCheckContext(ErrorSink& errors, FieldValue& field) : errors_(errors), field_(field) {}
    void Error(const std::string& subpath, const std::string& message) override {
        // The subpath is relative to the field's value, so the field's own pointer goes in front
        // to give a full place in the file.
        errors_.Add({field_.loc.file(), field_.loc.pointer() + PointerFromSubpath(subpath)},
                    message);
    }
    void ObjectRef(const std::string& subpath, const std::string& ref,
                   const std::string& componentType) override {
        // Unlike in Error, the pointer stored here stays relative to the field; the field carries
        // its own location beside it.
        field_.refs.push_back(
            {PendingRef::Kind::Object, PointerFromSubpath(subpath), ref, componentType});
    }
    void TemplateRef(const std::string& subpath, const std::string& path,
                     const std::string& componentType) override {
        field_.refs.push_back(
            {PendingRef::Kind::Template, PointerFromSubpath(subpath), path, componentType});
    }
    void Method(const std::string& subpath, const std::string& componentType,
                const std::string& method) override {
        // An unknown type is reported where the call names it.
        const ComponentType* type = ComponentRegistry::Global().Find(componentType);
        if (type && !type->HasMethod(method))
            Error(subpath, fmt::format("{} has no method \"{}\" to call without an argument",
                                       componentType, method));
    }

  private:
    ErrorSink& errors_;
    FieldValue& field_;
};

// Returns nothing only when the component's type cannot be determined. A bad field is reported and
// the component is still returned, so its other fields get checked too.
std::optional<ComponentData> ParseComponent(const Json& j, const SourceLoc& at, ErrorSink& errors) {
    if (!j.is_object()) {
        errors.Add(at, "expected a component {\"type\": \"TypeName\", ...}");
        return std::nullopt;
    }
    // The type is looked up before the loop because every other key can only be judged against it,
    // and "type" may stand anywhere in the object.
    auto typeIt = j.find("type");
    if (typeIt == j.end()) {
        errors.Add(at, "component entry has no \"type\"");
        return std::nullopt;
    }
    if (!typeIt->is_string()) {
        errors.Add(at.Key("type"), "expected a component type name");
        return std::nullopt;
    }
    const auto typeName = typeIt->get<std::string>();
    const ComponentType* type = ComponentRegistry::Global().Find(typeName);
    if (!type) {
        errors.Add(at.Key("type"), "unknown component type \"" + typeName + "\"");
        return std::nullopt;
    }
    ComponentData c;
    c.type = type;
    c.loc = at;
    for (const auto& [key, value] : j.items()) {
        if (key == "type")
            continue;
        const SourceLoc here = at.Key(key);
        const FieldInfo* f = type->Field(key);
        if (!f) {
            errors.Add(here, "unknown field \"" + key + "\" of " + type->name);
            continue;
        }
        if (f->state) {
            errors.Add(here, "field \"" + key + "\" of " + type->name +
                                 " is runtime state, not set from data");
            continue;
        }
        // The value is built before its check runs, since the context reads its location and
        // appends to its refs. It is moved into the component only afterwards, when the context is
        // gone.
        FieldValue v{key, value, here, {}};
        if (f->check) {
            FieldCheckContext ctx(errors, v);
            f->check(value, ctx);
        }
        // A field whose check reported errors is stored all the same; the errors in the sink are
        // what mark the data as bad.
        c.fields.push_back(std::move(v));
    }
    return c;
}

}  // namespace

std::optional<std::string> ObjectParser::ParseString(const Json& j, const SourceLoc& at,
                                                     bool nonEmpty) {
    // The type test has to come first: get_ref throws when the JSON value is not a string.
    if (!j.is_string() || (nonEmpty && j.get_ref<const std::string&>().empty())) {
        errors_.Add(at, nonEmpty ? "expected a non-empty string" : "expected a string");
        return std::nullopt;
    }
    return j.get<std::string>();
}

std::optional<Vec3> ObjectParser::ParseVec3(const Json& j, const SourceLoc& at) {
    // The checks are chained through ok so that get<double> is never reached for an element that
    // is not a number, which would throw. The range is tested as a double, before narrowing: 1e39
    // is a valid double but exceeds FLT_MAX and is refused.
    bool ok = j.is_array() && j.size() == 3;
    if (ok)
        for (const auto& e : j)
            ok = ok && e.is_number() && std::fabs(e.get<double>()) <= FLT_MAX;
    if (!ok) {
        errors_.Add(at, "expected [x, y, z]");
        return std::nullopt;
    }
    return Vec3(j[0].get<float>(), j[1].get<float>(), j[2].get<float>());
}

// Returns nothing for a value that is not an object or lies past an object cap. Other errors leave
// the affected member unset or, for some values, set as written, and the node is still returned.
std::optional<ObjectNode> ObjectParser::Parse(const Json& j, const SourceLoc& at, Role role) {
    if (!j.is_object()) {
        errors_.Add(at, "expected an object {\"name\": ..., ...}");
        return std::nullopt;
    }
    // The per-file count restarts whenever the file changes, so the roots of one file have to be
    // parsed one after another for the cap to cover them together.
    if (at.file() != file_) {
        file_ = at.file();
        objects_ = 0;
    }
    // Counted as they are read, so a file of a million objects stops here, not after all of
    // them were built, placed and checked; and so does a folder of very many files.
    ++objects_;
    // With a cap of 20000 the 20001st object of a file is the first refused. The total is raised
    // only if the file's own cap holds, because || skips its right side otherwise.
    if (objects_ > kMaxObjects || ++totalObjects_ > kMaxTotalObjects) {
        // One report per file is enough; the entry in stopped_ also ends the loops in
        // ParseChildren.
        if (!stopped_.count(file_)) {
            stopped_.insert(file_);
            errors_.Add(at, objects_ > kMaxObjects
                                ? fmt::format("more than {} objects in one file; no level with "
                                              "more can be played",
                                              kMaxObjects)
                                : fmt::format("with this file the assets hold more than {} "
                                              "objects in all; the game holds no more",
                                              kMaxTotalObjects));
        }
        return std::nullopt;
    }
    ObjectNode n;
    n.loc = at;
    const Json* inheritsKey = nullptr;
    for (const auto& [key, value] : j.items()) {
        const SourceLoc here = at.Key(key);
        if (key == "name") {
            if (auto s = ParseString(value, here, true)) {
                // The name stays unset here, but no second error follows, since the test for a
                // missing name looks at the JSON key and not at n.name.
                if (s->find('/') != std::string::npos)
                    errors_.Add(here,
                                "a name cannot contain '/': references use it as a separator");
                else
                    n.name = *s;
            }
        } else if (key == "tag") {
            n.tag = ParseString(value, here, false);
        } else if (key == "id") {
            n.id = ParseString(value, here, true);
            n.idLoc = here;
        } else if (key == "layer") {
            // Unsigned values are compared as unsigned: read as a signed 64-bit number,
            // 18446744073709551615 would turn into -1 and pass. A number written with a fraction,
            // such as 3.0, is not an integer to the JSON library and is refused.
            const bool fits = value.is_number_unsigned()
                                  ? value.get<unsigned long long>() <= INT_MAX
                                  : value.is_number_integer() &&
                                        value.get<long long>() >= INT_MIN &&
                                        value.get<long long>() <= INT_MAX;
            if (!fits)
                errors_.Add(here, "expected an integer");
            else
                n.layer = value.get<int>();
        } else if (key == "active") {
            if (!value.is_boolean())
                errors_.Add(here, "expected true or false");
            else
                n.active = value.get<bool>();
        } else if (key == "position") {
            n.position = ParseVec3(value, here);
        } else if (key == "rotation") {
            n.rotation = ParseVec3(value, here);
        } else if (key == "scale") {
            // An out-of-range scale is reported but kept in the node. The test for a value comes
            // first because ParseVec3 may have returned nothing.
            n.scale = ParseVec3(value, here);
            // A flat or huge scale makes transforms that cannot be inverted or drawn.
            if (n.scale && (glm::any(glm::equal(*n.scale, Vec3(0))) ||
                            glm::any(glm::greaterThan(glm::abs(*n.scale), Vec3(kMaxScale)))))
                errors_.Add(here, fmt::format("every component of a scale must be other than 0 "
                                              "and within -{} to {}",
                                              kMaxScale, kMaxScale));
        } else if (key == "components") {
            ParseComponents(value, here, n);
        } else if (key == "children") {
            ParseChildren(value, here, n);
        } else if (key == "instance") {
            if (auto s = ParseString(value, here, true)) {
                n.base = *s;
                n.baseLoc = here;
            }
        } else if (key == "inherits") {
            // Only remembered here and judged after the loop. The pointer refers into j, which
            // outlives this call.
            inheritsKey = &value;
        } else {
            errors_.Add(here, "unknown key \"" + key + "\"");
        }
    }
    // When both keys are present, base keeps what "instance" gave it, whichever key came first in
    // the file.
    if (inheritsKey) {
        const SourceLoc here = at.Key("inherits");
        if (role != Role::TemplateRoot)
            errors_.Add(here,
                        "\"inherits\" is only allowed on the root of a template file; use "
                        "\"instance\" to place a template");
        else if (j.contains("instance"))
            errors_.Add(here, "an object cannot have both \"instance\" and \"inherits\"");
        else if (auto s = ParseString(*inheritsKey, here, true)) {
            n.base = *s;
            n.baseLoc = here;
        }
    }
    // A placed or inheriting object takes its template's name unless it gives its own.
    if (!j.contains("name") && !j.contains("instance") && !j.contains("inherits"))
        errors_.Add(at, "missing \"name\"");
    return n;
}

void ObjectParser::ParseComponents(const Json& j, const SourceLoc& at, ObjectNode& n) {
    if (!j.is_array()) {
        errors_.Add(at, "expected an array of components");
        return;
    }
    // Entries that yield no component are skipped, so positions in n.components can differ from
    // those in the JSON; each component's loc keeps the original index.
    for (size_t i = 0; i < j.size(); ++i)
        if (auto c = ParseComponent(j[i], at.Index(i), errors_))
            n.components.push_back(*c);
}

void ObjectParser::ParseChildren(const Json& j, const SourceLoc& at, ObjectNode& n) {
    // Loading, checking and spawning all walk the tree recursively.
    constexpr int kMaxDepth = 64;
    if (!j.is_array()) {
        errors_.Add(at, "expected an array of objects");
        return;
    }
    // depth_ is 0 at a root, so objects may sit up to 64 levels below it, and a "children" array
    // on one at level 64 is refused unread.
    if (depth_ >= kMaxDepth) {
        errors_.Add(at, "objects nested more than " + std::to_string(kMaxDepth) + " levels deep");
        return;
    }
    ++depth_;
    // Once the file has hit a cap, every enclosing loop ends as well, so the remaining siblings at
    // all levels are left unread.
    for (size_t i = 0; i < j.size() && !stopped_.count(file_); ++i)
        if (auto c = Parse(j[i], at.Index(i), Role::Child))
            n.children.push_back(std::move(*c));
    // Pairs with the increment above; the early returns all come before it, so the depth is back
    // at its old value for the next sibling.
    --depth_;
}

}  // namespace cf
