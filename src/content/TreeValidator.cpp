/*
 * Reports what shows only once a whole tree is expanded: duplicate ids, required fields left
 * unset, and references that reach nothing or an object without the wanted component. Index builds
 * the lookup and reports duplicates on the way; its result is then passed to Check, which walks
 * the objects and takes each component through the field and reference checks. Errors go to the
 * shared sink and the walk goes on, so one pass can collect many. The templates, the unloadable
 * set and the sink are held by reference and must outlive the validator.
 */
#include "content/TreeValidator.h"

#include "platform/ComponentRegistry.h"
#include "platform/ComponentType.h"

namespace cf {

namespace {

bool HasComponent(const ExpandedObject& o, const ComponentType& wanted) {
    for (const auto& c : o.components)
        if (c.type && c.type->IsA(wanted))
            return true;
    return false;
}

// Null, an empty string and an empty array are unset; 0 and false are values and satisfy a
// required field.
bool IsUnset(const nlohmann::ordered_json& v) {
    return v.is_null() || (v.is_string() && v.get_ref<const std::string&>().empty()) ||
           (v.is_array() && v.empty());
}

}  // namespace

TreeIndex TreeValidator::Index(const std::string& file,
                               const std::vector<const ExpandedObject*>& roots, bool sceneRoots) {
    return TreeIndex(roots, sceneRoots, [&](const ExpandedObject& o, const ExpandedObject& other) {
        const SourceLoc& first = other.idLoc;
        // The same file and pointer mean one piece of source was placed twice, so naming the other
        // place would only repeat this one.
        if (first.file() == o.idLoc.file() && first.pointer() == o.idLoc.pointer())
            errors_.Add(o.idLoc, "duplicate id \"" + o.id +
                                     "\": this object is placed more than once in " + file);
        else
            errors_.Add(o.idLoc, "duplicate id \"" + o.id + "\" (also at " + first.file() + ": " +
                                     first.pointer() + ")");
    });
}

void TreeValidator::Check(const TreeIndex& t) {
    t.VisitAll([&](const ExpandedObject& o) {
        for (const auto& c : o.components)
            CheckComponent(t, c);
    });
}

void TreeValidator::CheckComponent(const TreeIndex& t, const ComponentData& c) {
    for (const auto& f : c.type->fields) {
        if (!f.required || f.state)
            continue;
        const FieldValue* v = c.Find(f.name);
        // A field that is written but empty is reported at its own place; one left out has none,
        // so the error points at the key it would have.
        if (!v || IsUnset(v->value))
            errors_.Add(v ? v->loc : c.loc.Key(f.name),
                        "required field \"" + f.name + "\" of " + c.type->name + " is not set");
    }
    for (const auto& v : c.fields) {
        for (const auto& r : v.refs) {
            const SourceLoc at{v.loc.file(), v.loc.pointer() + r.subpath};
            if (r.kind == PendingRef::Kind::Object)
                CheckObjectRef(t, c, r, at);
            else
                CheckTemplateRef(r, at);
        }
    }
}

const ComponentType* TreeValidator::WantedType(const std::string& name, const SourceLoc& at) {
    const ComponentType* wanted = ComponentRegistry::Global().Find(name);
    if (!wanted)
        errors_.Add(at, "unknown component type \"" + name + "\"");
    return wanted;
}

void TreeValidator::CheckObjectRef(const TreeIndex& t, const ComponentData& c, const PendingRef& r,
                                   const SourceLoc& at) {
    const std::string& ref = r.target;
    const TreeIndex::Found found = t.Resolve(c, ref);
    switch (found.miss) {
        case TreeIndex::Miss::None:
            break;
        case TreeIndex::Miss::Unset:
            return;
        case TreeIndex::Miss::NoId:
            // substr drops the leading id mark and would throw on an empty string, so NoId must
            // not be given for one.
            errors_.Add(at, "reference \"" + ref + "\" does not resolve: no object has id \"" +
                                ref.substr(1) + "\"");
            return;
        case TreeIndex::Miss::NoPath:
            errors_.Add(at, "reference \"" + ref + "\" does not resolve: no object at that path");
            return;
        case TreeIndex::Miss::Ambiguous:
            errors_.Add(at,
                        "reference \"" + ref + "\" is ambiguous: several objects have that path");
            return;
    }
    const ExpandedObject* target = found.object;
    if (r.componentType.empty())
        return;
    const ComponentType* wanted = WantedType(r.componentType, at);
    if (wanted && !HasComponent(*target, *wanted))
        errors_.Add(
            at, "reference \"" + ref + "\" needs an object with a " + wanted->name + " component");
}

void TreeValidator::CheckTemplateRef(const PendingRef& r, const SourceLoc& at) {
    // Must precede the lookup, or a file already reported as failing to load could be reported
    // again as absent.
    if (unloadable_.count(r.target))
        return;
    auto it = templates_.find(r.target);
    if (it == templates_.end()) {
        errors_.Add(at, "no template file \"" + r.target + "\"");
        return;
    }
    // A null root could not be fully expanded, so its components cannot be judged.
    if (!it->second || r.componentType.empty())
        return;
    const ComponentType* wanted = WantedType(r.componentType, at);
    if (wanted && !HasComponent(*it->second, *wanted))
        errors_.Add(
            at, "template \"" + r.target + "\" needs a " + wanted->name + " component on its root");
}

}  // namespace cf
