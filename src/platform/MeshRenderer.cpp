/*
 * Changes a renderer's first material and lists its editable fields.
 */
#include "platform/MeshRenderer.h"

#include "platform/ComponentRegistry.h"

namespace cf {

void MeshRenderer::SetMaterial(const Material& m) {
    if (materials.empty())
        materials.push_back(m);
    else
        materials.front() = m;
}

void MeshRenderer::Describe(Fields<MeshRenderer>& f) {
    // enabled_ is inherited, so its member pointer has the base class's type; the cast makes it
    // one of MeshRenderer's.
    f.Field("enabled", static_cast<bool MeshRenderer::*>(&MeshRenderer::enabled_),
            "Whether the mesh is drawn.")
        .Field("mesh", &MeshRenderer::mesh, "Name of the mesh drawn.")
        .Field("materials", &MeshRenderer::materials,
               "One {\"name\", \"color\"} per sub-mesh, in the mesh's order.");
}

}  // namespace cf
