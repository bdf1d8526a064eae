#pragma once
#include "platform/Engine.h"
#include "platform/Ref.h"

namespace cf {

// The scene-wide singletons: the cached instance, or, when none is cached or it was destroyed,
// the first behaviour of that type in the scene, which is then cached. Nothing enters itself.
template <class T>
class Instance {
  public:
    static T* Get() {
        if (!cache_ && Engine::HasCurrent())
            cache_ = Engine::Current().scene.FindFirst<T>();
        return cache_.get();
    }

  private:
    static inline Ref<T> cache_;
};

}  // namespace cf
