/*
 * Lists the component's fields for the registry by name, with a help text for each.
 */
#include "platform/SkinnedMeshRenderer.h"

#include "platform/ComponentRegistry.h"

namespace cf {

void SkinnedMeshRenderer::Describe(Fields<SkinnedMeshRenderer>& f) {
    // enabled_ is inherited, so its member pointer has the base class's type until the cast.
    f.Field("enabled", static_cast<bool SkinnedMeshRenderer::*>(&SkinnedMeshRenderer::enabled_),
            "Whether the mesh is drawn.")
        .Field("mesh", &SkinnedMeshRenderer::mesh, "Name of the skinned mesh drawn.")
        .Field("material", &SkinnedMeshRenderer::material,
               "The material: {\"name\": ..., \"color\": [r, g, b, a]}.");
}

}  // namespace cf
