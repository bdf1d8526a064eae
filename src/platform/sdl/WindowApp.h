#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/gles/PngFile.h"

namespace cf {

class Engine;
class SessionRecorder;

struct WindowOptions {
    int width = 540;  // a portrait phone screen at half size
    int height = 960;
    std::string title = "crowdforge";
    // Frames per second, frame time and draw calls in the top-left corner.
    bool stats = false;
    // The debug panel's text field, whose submitted text goes to Engine::debugPanelInput.
    bool debugPanel = false;
    // Where the sound clips are (audio/<name>.wav under it); empty plays none.
    std::string assetsDir;
    // Above 0: the window closes by itself after this many frames, and with a shot file
    // writes the last frame's picture there as a PNG first.
    long long quitAfterFrames = 0;
    std::string shotFile;
    // Called around every frame the window runs (the autoplay agent acts before it); the
    // window closes when afterFrame answers false.
    std::function<void(Engine&)> beforeFrame;
    std::function<bool(Engine&)> afterFrame;
};

// What drawing one frame took.
struct RenderStats {
    int drawCalls = 0;
    int instances = 0;  // figure parts drawn by the instanced calls
};

// A resizable window with an OpenGL ES 3.0 context, running an engine's frames in real time.
class GameWindow {
  public:
    // None, with the reason, when there is no display to show a window on (no DISPLAY or
    // WAYLAND_DISPLAY, or SDL fell back to its off-screen or dummy driver; SDL_VIDEODRIVER
    // overrides both) or no GLES 3.0 context to draw with.
    static std::unique_ptr<GameWindow> Open(const WindowOptions& options, std::string& why);
    ~GameWindow();

    // Runs frames until the window is closed (or the process is asked to quit). False when the
    // shot asked for could not be written. In a browser the page runs the frames: this returns
    // true at once, and the window and owner (what keeps the engine alive) live on until the
    // page closes.
    bool Run(Engine& engine, std::shared_ptr<void> owner = nullptr);
    // Hears every frame the window runs (its length too) and the input that came before it;
    // F9 and the debug panel's button save what it holds under recordings/ of the data folder.
    void SetRecorder(SessionRecorder* recorder);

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
    // Renders as Render does but reads nothing back, and returns once the GPU has finished:
    // what one frame costs.
    bool Draw(Engine& engine, std::string& why);
    RenderStats stats() const;

    struct Impl;

  private:
    explicit ShotRenderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace cf
