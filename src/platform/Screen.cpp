/*
 * Answers questions about the drawing surface and reads its insets from text. The static getters
 * forward to the current engine's screen, so they need an engine to be current.
 */
#include "platform/Screen.h"

#include <algorithm>
#include <cstdio>

#include "platform/Engine.h"

namespace cf {

Rect Screen::safeArea() const {
    auto span = [](int size, int low, int high, float& start, float& length) {
        low = std::max(low, 0);
        high = std::max(high, 0);
        // With size 1080, insets 60 and 40 give start 60 and length 980; 600 and 480 leave
        // nothing, so the full 1080 is used.
        const bool fits = low + high < size;
        start = fits ? static_cast<float>(low) : 0;
        length = static_cast<float>(fits ? size - low - high : size);
    };
    Rect r;
    span(width, insets.left, insets.right, r.x, r.width);
    span(height, insets.bottom, insets.top, r.y, r.height);
    return r;
}

int Screen::Width() {
    return Engine::Current().screen.width;
}
int Screen::Height() {
    return Engine::Current().screen.height;
}
Rect Screen::SafeArea() {
    return Engine::Current().screen.safeArea();
}

bool Screen::ParseInsets(const std::string& text, Insets& out) {
    Insets in;
    char extra = 0;
    // The trailing %c catches leftover text: "1,2,3,4x" converts five items, not four.
    if (std::sscanf(text.c_str(), "%d,%d,%d,%d%c", &in.left, &in.top, &in.right, &in.bottom,
                    &extra) != 4)
        return false;
    for (const int v : {in.left, in.top, in.right, in.bottom})
        if (v < 0 || v > 4096)
            return false;
    out = in;
    return true;
}

}  // namespace cf
