#pragma once
#include <string>

#include "platform/RectTransform.h"

namespace cf {

// The size of the drawing surface in pixels, and the part of it the HUD keeps to.
class Screen {
  public:
    // Pixels at each edge that a notch, rounded corners or a home bar may cover.
    struct Insets {
        int left = 0, top = 0, right = 0, bottom = 0;
    };

    int width = 1080;
    int height = 1920;
    Insets insets;
    // Pixels per point: a browser's device pixel ratio, else 1.
    float pixelsPerPoint = 1;

    // The screen less its insets, in pixels from the bottom-left corner. Insets that leave no
    // room along an axis are ignored along it.
    Rect safeArea() const;

    static int Width();
    static int Height();
    static Rect SafeArea();

    // "LEFT,TOP,RIGHT,BOTTOM" in pixels, each 0 to 4096; false on anything else, out unchanged.
    static bool ParseInsets(const std::string& text, Insets& out);
};

}  // namespace cf
