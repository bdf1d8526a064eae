/*
 * Walks a parsed object tree and looks up the art names its components write, adding an error for
 * each name the catalogue lacks. Check takes an object's components before its children;
 * CheckComponent picks the fields by component type and hands them to Mesh or Material. Values of
 * the wrong shape are passed over, so this pass speaks only of names.
 */
#include "content/ArtReferences.h"

#include "platform/ComponentType.h"

namespace cf {

namespace {
const char* const kArtFile = "render/art.json";
}  // namespace

void ArtReferences::Check(const ObjectNode& node) {
    for (const auto& c : node.components)
        CheckComponent(c);
    for (const auto& child : node.children)
        Check(child);
}

void ArtReferences::CheckComponent(const ComponentData& c) {
    // Without a type there is no name to choose the fields by.
    if (!c.type)
        return;
    const std::string& type = c.type->name;
    if (type == "MeshRenderer" || type == "SkinnedMeshRenderer") {
        if (const FieldValue* f = c.Find("mesh"))
            Mesh(*f);
        if (const FieldValue* f = c.Find("material"))
            Material(f->value, f->loc);
        // A renderer may carry both fields, so the single material and the list are both looked
        // at; a list error points at the entry's index.
        if (const FieldValue* f = c.Find("materials"); f && f->value.is_array())
            for (size_t i = 0; i < f->value.size(); ++i)
                Material(f->value[i], f->loc.Index(i));
    } else if (type == "AnimatorController") {
        const FieldValue* f = c.Find("stateMachine");
        if (!f || !f->value.is_object() || !f->value.contains("states") ||
            !f->value["states"].is_array())
            return;
        const auto& states = f->value["states"];
        for (size_t i = 0; i < states.size(); ++i)
            if (states[i].is_string() && !art_.HasClip(states[i].get<std::string>()))
                errors_.Add(
                    f->loc.Key("states").Index(i),
                    "no animation clip \"" + states[i].get<std::string>() + "\" in " + kArtFile);
    }
}

void ArtReferences::Mesh(const FieldValue& f) {
    // An empty name is the renderer's plain default; a wrong type is the field's own error.
    if (!f.value.is_string() || f.value.get_ref<const std::string&>().empty())
        return;
    const std::string& name = f.value.get_ref<const std::string&>();
    if (!art_.FindMesh(name))
        errors_.Add(f.loc, "no mesh \"" + name + "\" in " + kArtFile);
}

void ArtReferences::Material(const nlohmann::ordered_json& m, const SourceLoc& at) {
    // A material without a name is left alone, like an unnamed mesh; an unknown one is reported at
    // its name key, not at the whole material.
    if (!m.is_object() || !m.contains("name") || !m["name"].is_string() ||
        m["name"].get_ref<const std::string&>().empty())
        return;
    const std::string& name = m["name"].get_ref<const std::string&>();
    if (!art_.FindMaterial(name))
        errors_.Add(at.Key("name"), "no material \"" + name + "\" in " + kArtFile);
}

}  // namespace cf
