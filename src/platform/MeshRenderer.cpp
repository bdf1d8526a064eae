/*
 * Keeps a counter beside the mesh and material names, which the setters raise so that results
 * looked up from older names can be recognised as stale.
 */
#include "platform/MeshRenderer.h"

#include "platform/ComponentRegistry.h"

namespace cf {

void MeshRenderer::SetMesh(const std::string& name) {
    if (name != mesh_) {
        mesh_ = name;
        ++names_;
    }
}

void MeshRenderer::SetMaterials(const std::vector<Material>& list) {
    materials_ = list;
    // Counted without comparing, even for an equal list.
    ++names_;
}

void MeshRenderer::SetMaterial(const Material& m) {
    if (materials_.empty()) {
        materials_.push_back(m);
        ++names_;
        return;
    }
    // A new colour under the same name leaves the counter alone.
    if (m.name != materials_.front().name)
        ++names_;
    materials_.front() = m;
}

void MeshRenderer::Describe(Fields<MeshRenderer>& f) {
    // enabled_ is inherited, so its member pointer is cast to this class's type.
    f.Field("enabled", static_cast<bool MeshRenderer::*>(&MeshRenderer::enabled_),
            "Whether the mesh is drawn.")
        .Field("mesh", &MeshRenderer::mesh_, "Name of the mesh drawn.")
        .Field("materials", &MeshRenderer::materials_,
               "One {\"name\", \"color\"} per sub-mesh, in the mesh's order.");
}

}  // namespace cf
