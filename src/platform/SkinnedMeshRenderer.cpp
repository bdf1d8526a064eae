/*
 * Counts real changes of mesh or material name, so lookups kept by name can tell when they are
 * stale.
 */
#include "platform/SkinnedMeshRenderer.h"

#include "platform/ComponentRegistry.h"

namespace cf {

void SkinnedMeshRenderer::SetMesh(const std::string& name) {
    if (name != mesh_) {
        mesh_ = name;
        ++names_;
    }
}

void SkinnedMeshRenderer::SetMaterial(const Material& m) {
    // Compared before the assignment overwrites the old name; a new colour under the same name
    // leaves the count alone.
    if (m.name != material_.name)
        ++names_;
    material_ = m;
}

void SkinnedMeshRenderer::Describe(Fields<SkinnedMeshRenderer>& f) {
    // enabled_ is inherited, so its address has the base's member-pointer type until cast.
    f.Field("enabled", static_cast<bool SkinnedMeshRenderer::*>(&SkinnedMeshRenderer::enabled_),
            "Whether the mesh is drawn.")
        .Field("mesh", &SkinnedMeshRenderer::mesh_, "Name of the skinned mesh drawn.")
        .Field("material", &SkinnedMeshRenderer::material_,
               "The material: {\"name\": ..., \"color\": [r, g, b, a]}.");
}

}  // namespace cf
