#pragma once
#include <string>

namespace cf {

// A carried bot of the avatar, by catalogue name.
struct CaesarComponent {
    std::string nameBot;

    template <class V>
    void Fields(V& v) {
        v("nameBot", nameBot);
    }
};

}  // namespace cf
