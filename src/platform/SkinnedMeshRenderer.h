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
    std::string mesh;
    Material material;

    // What the world pass found the names above to be, and the clip its animator's state
    // plays, kept until they change.
    struct Clip {
        std::uint64_t catalogue = 0;
        const ArtCatalog::Mesh* mesh = nullptr;
        std::string state, trigger;
        const Model::Clip* clip = nullptr;
        bool loop = true;
    };
    mutable ResolvedName<const ArtCatalog::Mesh*> drawnMesh;
    mutable ResolvedName<const Vec3*> drawnColor;
    mutable Clip drawnClip;

    static void Describe(Fields<SkinnedMeshRenderer>& f);
};

}  // namespace cf
