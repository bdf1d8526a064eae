#pragma once
#include <memory>
#include <string>

#include "platform/gles/PngFile.h"

namespace cf {

class Engine;

struct WindowOptions {
    int width = 540;  // a portrait phone screen at half size
    int height = 960;
    std::string title = "crowdforge";
};

// A resizable window with an OpenGL ES 3.0 context, running an engine's frames in real time.
class GameWindow {
  public:
    // None, with the reason, when there is no display to show a window on (no DISPLAY or
    // WAYLAND_DISPLAY, or SDL fell back to its off-screen or dummy driver; SDL_VIDEODRIVER
    // overrides both) or no GLES 3.0 context to draw with.
    static std::unique_ptr<GameWindow> Open(const WindowOptions& options, std::string& why);
    ~GameWindow();

    // Runs frames until the window is closed (or the process is asked to quit).
    void Run(Engine& engine);

    struct Impl;

  private:
    explicit GameWindow(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Renders an engine's current frame off screen, at the engine's screen size.
class ShotRenderer {
  public:
    // None, with the reason, when no GLES 3.0 context can be made.
    static std::unique_ptr<ShotRenderer> Open(std::string& why);
    ~ShotRenderer();

    // Renders without touching the game's state; false with the reason when it cannot.
    bool Render(Engine& engine, RgbaImage& image, std::string& why);

    struct Impl;

  private:
    explicit ShotRenderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace cf
