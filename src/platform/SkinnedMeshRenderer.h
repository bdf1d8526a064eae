#pragma once
#include <cstdint>
#include <string>

#include "platform/ArtCatalog.h"
#include "platform/Component.h"
#include "platform/Material.h"
#include "platform/ResolvedName.h"

namespace cf {

template <class T>
class Fields;

// A mesh posed by the object's Animator. State only; the renderer draws it.
class SkinnedMeshRenderer : public Component {
  public:
    const std::string& mesh() const { return mesh_; }
    void SetMesh(const std::string& name);
    const Material& material() const { return material_; }
    void SetMaterial(const Material& m);
    // The tint alone: no name to find again.
    void SetColor(const Color& c) { material_.color = c; }

    // Moves on whenever a setter above changes a name.
    std::uint64_t names() const { return names_; }
    // What the world pass found the names to be, and the clip its animator's state plays,
    // kept until they (or the animator's `shown()`) change.
    struct Clip {
        std::uint64_t catalogue = 0;
        const ArtCatalog::Mesh* mesh = nullptr;
        std::uint64_t shown = 0;
        const Model::Clip* clip = nullptr;
        bool loop = true;
    };
    mutable ResolvedName<const ArtCatalog::Mesh*> drawnMesh;
    mutable ResolvedName<const Vec3*> drawnColor;
    mutable Clip drawnClip;

    static void Describe(Fields<SkinnedMeshRenderer>& f);

  private:
    std::string mesh_;
    Material material_;
    std::uint64_t names_ = 0;
};

}  // namespace cf
