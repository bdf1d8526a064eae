#pragma once
#include <string>
#include <vector>

#include "platform/ArtCatalog.h"
#include "platform/Component.h"
#include "platform/Material.h"
#include "platform/ResolvedName.h"

namespace cf {

template <class T>
class Fields;

// A static mesh drawn with one material per sub-mesh. State only; the renderer draws it.
class MeshRenderer : public Component {
  public:
    std::string mesh;
    std::vector<Material> materials;

    // The first material, as most meshes have one; setting it adds one to an empty list.
    const Material* material() const { return materials.empty() ? nullptr : &materials.front(); }
    void SetMaterial(const Material& m);

    // What the world pass found the names above to be, kept until they change.
    mutable ResolvedName<const ArtCatalog::Mesh*> drawnMesh;
    mutable ResolvedName<const Vec3*> drawnColors[2];

    static void Describe(Fields<MeshRenderer>& f);
};

}  // namespace cf
