#pragma once

namespace cf {

// The size of the drawing surface in pixels.
class Screen {
  public:
    int width = 1080;
    int height = 1920;
    static int Width();
    static int Height();
};

}  // namespace cf
