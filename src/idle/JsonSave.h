#pragma once
#include <vector>

#include "idle/CaesarComponent.h"
#include "idle/IdleComponent.h"

namespace cf {

// The idle park file: one record per station, in station order, and the avatar's carried bots,
// which are always written empty.
struct JsonSave {
    std::vector<IdleComponent> _IdleComponents;
    std::vector<CaesarComponent> _CaesarComponent;

    template <class V>
    void Fields(V& v) {
        v("_IdleComponents", _IdleComponents);
        v("_CaesarComponent", _CaesarComponent);
    }
};

}  // namespace cf
