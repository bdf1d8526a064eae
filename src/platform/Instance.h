#pragma once
#include "platform/Engine.h"
#include "platform/Ref.h"
#include "platform/Scene.h"

namespace cf {

// The scene-wide singletons: the instance cached in the scene, or, when none is cached or it was
// destroyed, the first behaviour of that type in the scene, which is then cached. Each scene keeps
// its own, so a second engine never answers with the first one's object. Nothing enters itself.
template <class T>
class Instance {
  public:
    // In the current engine's scene.
    static T* Get() { return Engine::HasCurrent() ? Get(Engine::Current().scene) : nullptr; }

    static T* Get(Scene& scene) {
        Ref<Component>& slot = scene.InstanceSlot(&key_);
        if (!slot)
            slot = scene.FindFirst<T>();
        return static_cast<T*>(slot.get());
    }

  private:
    static inline const char key_ = 0;
};

}  // namespace cf
