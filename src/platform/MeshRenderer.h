#pragma once
#include <cstdint>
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
    const std::string& mesh() const { return mesh_; }
    void SetMesh(const std::string& name);
    const std::vector<Material>& materials() const { return materials_; }
    void SetMaterials(const std::vector<Material>& list);

    // The first material, as most meshes have one; setting it adds one to an empty list.
    const Material* material() const { return materials_.empty() ? nullptr : &materials_.front(); }
    void SetMaterial(const Material& m);

    // Moves on whenever a setter above changes a name.
    std::uint64_t names() const { return names_; }
    // What the world pass found the names to be, kept until they change.
    mutable ResolvedName<const ArtCatalog::Mesh*> drawnMesh;
    mutable ResolvedName<const Vec3*> drawnColors[2];

    static void Describe(Fields<MeshRenderer>& f);

  private:
    std::string mesh_;
    std::vector<Material> materials_;
    std::uint64_t names_ = 0;
};

}  // namespace cf
