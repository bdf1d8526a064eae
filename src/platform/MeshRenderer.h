#pragma once
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Material.h"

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

    static void Describe(Fields<MeshRenderer>& f);
};

}  // namespace cf
