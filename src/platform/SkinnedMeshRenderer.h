#pragma once
#include <string>

#include "platform/Component.h"
#include "platform/Material.h"

namespace cf {

template <class T>
class Fields;

// A mesh posed by the object's Animator. State only; the renderer draws it.
class SkinnedMeshRenderer : public Component {
  public:
    std::string mesh;
    Material material;

    static void Describe(Fields<SkinnedMeshRenderer>& f);
};

}  // namespace cf
