#include "platform/sdl/WindowApp.h"

#include <GLES3/gl3.h>
#include <SDL.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/Engine.h"
#include "platform/InputRouter.h"
#include "platform/SessionRecorder.h"
#include "platform/gles/Renderer.h"
#include "platform/imgui/DebugPanel.h"
#include "platform/sdl/SdlAudio.h"
#include "platform/sdl/WindowBackend.h"

namespace cf {

namespace {

constexpr double kMaxFrameTime = 0.1;

std::string SdlError(const char* what) {
    return std::string(what) + ": " + SDL_GetError();
}

// An SDL window with a current GLES 3.0 context and a renderer; torn down in reverse.
struct GlSurface {
    bool sdl = false;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::unique_ptr<Renderer> renderer;

    GlSurface() = default;
    GlSurface(const GlSurface&) = delete;
    GlSurface& operator=(const GlSurface&) = delete;

    ~GlSurface() {
        if (context)
            SDL_GL_MakeCurrent(window, context);
        renderer.reset();  // its GL objects go while the context is still current
        if (context)
            SDL_GL_DeleteContext(context);
        if (window)
            SDL_DestroyWindow(window);
        if (sdl) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            if (SDL_WasInit(0) == 0)
                SDL_Quit();
        }
    }

    bool Make(const WindowOptions& o, const WindowBackend& backend, Uint32 flags, bool needDisplay,
              std::string& why) {
        // Touches arrive once, as finger events, not again as a synthesised mouse.
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        // GLES through EGL on X11 too, so every driver takes the same path.
        SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
        // Without X11 or Wayland there is nothing to show a window on, and pictures go straight
        // to the off-screen driver (probing the others only prints their complaints).
        if (!backend.DisplayNamed() && !SDL_getenv("SDL_VIDEODRIVER")) {
            if (needDisplay) {
                why = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
                return false;
            }
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        }
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            why = SdlError("SDL video");
            return false;
        }
        sdl = true;
        const char* driver = SDL_GetCurrentVideoDriver();
        const bool invisible =
            driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
        if (needDisplay && invisible && !SDL_getenv("SDL_VIDEODRIVER")) {
            why = std::string("no display (SDL fell back to its ") + driver + " driver)";
            return false;
        }
        // The GL driver stays loaded until the process ends: Mesa frees less than it took when
        // unloaded, and leak reports could no longer name it.
        static const bool glLoaded = SDL_GL_LoadLibrary(nullptr) == 0;
        if (!glLoaded) {
            why = SdlError("OpenGL ES library");
            return false;
        }
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  o.width, o.height, flags | SDL_WINDOW_OPENGL);
        if (!window) {
            why = SdlError("SDL window");
            return false;
        }
        context = SDL_GL_CreateContext(window);
        if (!context) {
            why = SdlError("OpenGL ES 3.0 context");
            return false;
        }
        int major = 0;
        SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &major);
        if (major < 3) {
            why = "the OpenGL ES context is older than 3.0";
            return false;
        }
        renderer = std::make_unique<Renderer>();
        std::string error;
        if (!renderer->Init(error)) {
            why = "renderer: " + error;
            return false;
        }
        return true;
    }
};

}  // namespace

// ---- window ---------------------------------------------------------------------------------

// Frames per second and frame times, averaged over half a second so they can be read.
struct FrameStats {
    double since = 0;  // seconds counted
    double work = 0;   // of which spent on events, the frame and drawing
    int frames = 0;
    std::string text;

    void Add(double frameTime, double workTime, int drawCalls) {
        since += frameTime;
        work += workTime;
        ++frames;
        if (since < 0.5 && !text.empty())
            return;
        text = fmt::format("{:.0f} fps\n{:.1f} ms (work {:.1f})\n{} draw calls", frames / since,
                           1000 * since / frames, 1000 * work / frames, drawCalls);
        since = work = 0;
        frames = 0;
    }
};

struct GameWindow::Impl final : WindowBackend::Frames {
    std::unique_ptr<WindowBackend> backend = WindowBackend::Create();
    GlSurface surface;
    WindowOptions options;
    Engine* engine = nullptr;
    std::unique_ptr<DebugPanel> panel;
    std::string panelRefused;
    SdlAudio* audio = nullptr;  // owned by the engine's services while the window runs
    FrameStats stats;
    long long framesRun = 0;
    bool shotFailed = false;
    Uint64 swapWait = 0;  // of the last frame, in performance counter ticks

    // Every press, touch and key goes through the router, as the headless driver's do.
    std::unique_ptr<InputRouter> router;
    SessionRecorder* recorder = nullptr;

    bool focused = true;
    bool minimised = false;
    Uint64 lastTick = 0;
    double frameTime = 1.0 / 60.0;

    // The frame loop in three parts, so that a browser can call the middle one per frame.
    void Begin(Engine& e);
    bool Step() override;
    bool End() override;
    Engine* CurrentEngine() override { return engine; }
    bool IsMinimised() const override { return minimised; }
    static double Seconds(Uint64 from, Uint64 to);
    int appliedVsync = INT_MIN;
    int drawableWidth = 0, drawableHeight = 0;

    void UpdateScreen() {
        SDL_GL_GetDrawableSize(surface.window, &drawableWidth, &drawableHeight);
        engine->screen.width = std::max(drawableWidth, 1);
        engine->screen.height = std::max(drawableHeight, 1);
    }

    Vec2 Screen() const {
        return Vec2(static_cast<float>(engine->screen.width),
                    static_cast<float>(engine->screen.height));
    }

    // Window coordinates (points, origin top-left) to drawable pixels, origin bottom-left.
    Vec2 FromWindow(int x, int y) const {
        int w = 0, h = 0;
        SDL_GetWindowSize(surface.window, &w, &h);
        const Vec2 s = Screen();
        const float px = w > 0 ? static_cast<float>(x) * s.x / static_cast<float>(w) : 0;
        const float py = h > 0 ? static_cast<float>(y) * s.y / static_cast<float>(h) : 0;
        return Vec2(px, s.y - py);
    }

    Vec2 FromFinger(float x, float y) const {
        const Vec2 s = Screen();
        return Vec2(x * s.x, (1 - y) * s.y);
    }

    void Key(const SDL_KeyboardEvent& k) {
        static constexpr std::array<SDL_Scancode, 8> kKeys{
            SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT, SDL_SCANCODE_UP, SDL_SCANCODE_DOWN,
            SDL_SCANCODE_A,    SDL_SCANCODE_D,     SDL_SCANCODE_W,  SDL_SCANCODE_S};
        const auto at = std::find(kKeys.begin(), kKeys.end(), k.keysym.scancode);
        if (k.repeat || at == kKeys.end())
            return;
        router->SetKey(static_cast<InputRouter::Key>(at - kKeys.begin()), k.state == SDL_PRESSED);
    }

    // The session so far as a file a player can send: F9 or the panel.
    std::string SaveSession() {
        if (!recorder)
            return "No recording in this run";
        return backend->SaveSession(*engine, *recorder);
    }

    // Hidden or shown, with the game paused and its sound muted while hidden.
    void SetMinimised(bool now) override {
        if (now == minimised)
            return;
        minimised = now;
        router->SetPaused(now);
        if (audio)
            audio->SetMuted(now);
    }

    void SetFocused(bool now) override {
        if (!now)
            router->ReleaseKeys();
        if (now != focused) {
            focused = now;
            router->SetFocus(now);
        }
    }

    void Window(const SDL_WindowEvent& w) {
        if (!backend->HearsWindowEvents())
            return;
        switch (w.event) {
            case SDL_WINDOWEVENT_FOCUS_GAINED:
            case SDL_WINDOWEVENT_FOCUS_LOST:
                SetFocused(w.event == SDL_WINDOWEVENT_FOCUS_GAINED);
                break;
            // A browser tab put in the background is hidden rather than minimised.
            case SDL_WINDOWEVENT_MINIMIZED:
            case SDL_WINDOWEVENT_HIDDEN:
                SetMinimised(true);
                break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED:
            case SDL_WINDOWEVENT_SHOWN:
                SetMinimised(false);
                break;
            default:
                break;
        }
    }

    // False once the window is to close.
    bool Handle(const SDL_Event& e) override {
        // A key let go always counts, even while the panel types: else the key would stay held.
        if (e.type == SDL_KEYUP)
            Key(e.key);
        // The panel's own presses and keys are not the game's.
        if (panel && panel->Handle(e) && e.type != SDL_QUIT)
            return true;
        switch (e.type) {
            case SDL_QUIT:
                return false;
            case SDL_WINDOWEVENT:
                Window(e.window);
                break;
            case SDL_KEYDOWN:
                if (e.key.keysym.scancode == SDL_SCANCODE_F9 && !e.key.repeat) {
                    SaveSession();
                    break;
                }
                Key(e.key);
                break;
            // Mouse events SDL makes from touches are left out: their fingers come as themselves.
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                    router->MouseDown(FromWindow(e.button.x, e.button.y));
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which != SDL_TOUCH_MOUSEID)
                    router->MouseMove(FromWindow(e.motion.x, e.motion.y));
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                    router->MouseUp(FromWindow(e.button.x, e.button.y));
                break;
            case SDL_FINGERDOWN:
                router->FingerDown(e.tfinger.fingerId, FromFinger(e.tfinger.x, e.tfinger.y));
                break;
            case SDL_FINGERMOTION:
                router->FingerMove(e.tfinger.fingerId, FromFinger(e.tfinger.x, e.tfinger.y));
                break;
            case SDL_FINGERUP:
                router->FingerUp(e.tfinger.fingerId, FromFinger(e.tfinger.x, e.tfinger.y));
                break;
            default:
                break;
        }
        return true;
    }

    void ApplyVsync() {
        const int want = engine->time.vSyncCount;
        if (want == appliedVsync)
            return;
        appliedVsync = want;
        // Adaptive sync where the driver has it, else plain sync.
        if (want < 0 && SDL_GL_SetSwapInterval(-1) == 0)
            return;
        if (SDL_GL_SetSwapInterval(want < 0 ? 1 : want) != 0 && want != 0)
            SDL_GL_SetSwapInterval(1);
    }

    // Sound and rumble through SDL for as long as the window runs; the recording services
    // they wrap still hear every call.
    void InstallServices() {
        Services& s = engine->services;
        if (!options.assetsDir.empty()) {
            std::string why;
            if (auto sdl = SdlAudio::Open(engine->sharedAssets(), "audio", engine->log, why)) {
                sdl->Wrap(std::move(s.audio));
                audio = sdl.get();
                s.audio = std::move(sdl);
            } else {
                engine->log.Write("sound: none: " + why);
            }
        }
        backend->InstallHaptics(s);
    }

    // The back buffer as just drawn, before the swap, rows from the top.
    bool WriteShot(const std::string& path) {
        RgbaImage image;
        image.width = drawableWidth;
        image.height = drawableHeight;
        const size_t stride = static_cast<size_t>(image.width) * 4;
        std::vector<std::uint8_t> rows(stride * static_cast<size_t>(image.height));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        image.pixels.resize(rows.size());
        for (int y = 0; y < image.height; ++y)
            std::memcpy(image.pixels.data() + static_cast<size_t>(y) * stride,
                        rows.data() + static_cast<size_t>(image.height - 1 - y) * stride, stride);
        return glGetError() == GL_NO_ERROR && WritePng(path, image);
    }

    void RemoveServices() {
        Services& s = engine->services;
        if (audio && s.audio.get() == audio)
            s.audio = audio->TakeWrapped();
        backend->RemoveHaptics(s);
        audio = nullptr;
    }
};

GameWindow::GameWindow(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::unique_ptr<GameWindow> GameWindow::Open(const WindowOptions& options, std::string& why) {
    auto impl = std::make_unique<Impl>();
    impl->options = options;
    if (!impl->surface.Make(options, *impl->backend,
                            SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI, true, why))
        return nullptr;
    if (options.debugPanel)
        impl->panel =
            DebugPanel::Create(impl->surface.window, impl->surface.context, impl->panelRefused);
    return std::unique_ptr<GameWindow>(new GameWindow(std::move(impl)));
}

GameWindow::~GameWindow() {
    // The panel's GL objects go while the context is still there.
    if (impl_ && impl_->panel) {
        SDL_GL_MakeCurrent(impl_->surface.window, impl_->surface.context);
        impl_->panel.reset();
    }
}

void GameWindow::Impl::Begin(Engine& e) {
    engine = &e;
    UpdateScreen();
    InstallServices();
    if (!panelRefused.empty())
        e.log.Write("debug panel: none: " + panelRefused);
    router = std::make_unique<InputRouter>(e);
    surface.renderer->SetStick(&router->stick());
    if (panel)
        panel->SetSaveSession([this] { return SaveSession(); });
    e.render = [this] {
        Renderer& r = *surface.renderer;
        r.SetOverlay(options.stats ? stats.text : "");
        r.Draw(*engine, drawableWidth, drawableHeight);
        if (panel)
            panel->Draw(*engine);
        const bool last = options.quitAfterFrames > 0 && ++framesRun >= options.quitAfterFrames;
        if (last && !options.shotFile.empty() && !WriteShot(options.shotFile)) {
            engine->log.Write("window: cannot write the picture " + options.shotFile);
            shotFailed = true;
        }
        // Waiting for the display is not work: the statistics leave it out.
        const Uint64 before = SDL_GetPerformanceCounter();
        SDL_GL_SwapWindow(surface.window);
        swapWait = SDL_GetPerformanceCounter() - before;
    };
    lastTick = SDL_GetPerformanceCounter();
    frameTime = 1.0 / 60.0;
}

double GameWindow::Impl::Seconds(Uint64 from, Uint64 to) {
    return static_cast<double>(to - from) / static_cast<double>(SDL_GetPerformanceFrequency());
}

bool GameWindow::Impl::Step() {
    SDL_Event e;
    bool running = backend->WaitWhileMinimised(*this);
    // Work is counted from here: in a browser the time before is the page waiting for the
    // display, outside any frame.
    const Uint64 stepStart = SDL_GetPerformanceCounter();
    while (running && SDL_PollEvent(&e))
        running = Handle(e);
    if (!running)
        return false;
    if (minimised) {
        lastTick = SDL_GetPerformanceCounter();
        return true;
    }
    ApplyVsync();
    UpdateScreen();
    router->BeforeFrame();
    swapWait = 0;
    if (options.beforeFrame)
        options.beforeFrame(*engine);
    if (recorder)
        recorder->BeforeFrame(frameTime);
    engine->Frame(frameTime);
    if (recorder)
        recorder->AfterFrame();
    const bool more = !options.afterFrame || options.afterFrame(*engine);
    backend->AfterFrame(*engine);
    const double work = Seconds(stepStart + swapWait, SDL_GetPerformanceCounter());
    backend->Pace(engine->time.targetFrameRate, Seconds(lastTick, SDL_GetPerformanceCounter()));
    const Uint64 now = SDL_GetPerformanceCounter();
    const double real = Seconds(lastTick, now);
    stats.Add(real, work, surface.renderer->drawCalls());
    backend->FrameTimed(work);
    frameTime = std::min(real, kMaxFrameTime);
    lastTick = now;
    return more && !(options.quitAfterFrames > 0 && framesRun >= options.quitAfterFrames);
}

bool GameWindow::Impl::End() {
    RemoveServices();
    surface.renderer->SetStick(nullptr);
    if (panel)
        panel->SetSaveSession(nullptr);
    engine->render = nullptr;
    engine = nullptr;
    return !shotFailed;
}

void GameWindow::SetRecorder(SessionRecorder* recorder) {
    impl_->recorder = recorder;
}

bool GameWindow::Run(Engine& engine, std::shared_ptr<void> owner) {
    Impl& w = *impl_;
    w.Begin(engine);
    // Frames that run after this returns (a page's) keep the window and the engine's owner.
    return w.backend->Run(w, [this, &owner]() -> std::shared_ptr<void> {
        struct Kept {
            std::unique_ptr<GameWindow> window;
            std::shared_ptr<void> owner;
        };
        return std::make_shared<Kept>(
            Kept{std::unique_ptr<GameWindow>(new GameWindow(std::move(impl_))), std::move(owner)});
    });
}

// ---- shots ----------------------------------------------------------------------------------

struct ShotRenderer::Impl {
    std::unique_ptr<WindowBackend> backend = WindowBackend::Create();
    GlSurface surface;
    GLuint framebuffer = 0, color = 0, depth = 0;
    int width = 0, height = 0;

    ~Impl() {
        if (surface.context) {
            SDL_GL_MakeCurrent(surface.window, surface.context);
            Release();
        }
    }

    void Release() {
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteRenderbuffers(1, &color);
        glDeleteRenderbuffers(1, &depth);
        framebuffer = color = depth = 0;
    }

    // A framebuffer of its own, so hidden and off-screen windows draw the same.
    bool Target(int w, int h, std::string& why) {
        if (framebuffer && w == width && h == height)
            return true;
        Release();
        GLint most = 0;
        glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &most);
        if (w > most || h > most) {
            why = "the screen is larger than the GL renderbuffer limit";
            return false;
        }
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glGenRenderbuffers(1, &color);
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            why = "the off-screen framebuffer is incomplete";
            Release();
            return false;
        }
        width = w;
        height = h;
        return true;
    }
};

ShotRenderer::ShotRenderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ShotRenderer::~ShotRenderer() = default;

std::unique_ptr<ShotRenderer> ShotRenderer::Open(std::string& why) {
    auto impl = std::make_unique<Impl>();
    WindowOptions small;
    small.width = small.height = 16;
    small.title = "crowdforge shot";
    if (!impl->surface.Make(small, *impl->backend, SDL_WINDOW_HIDDEN, false, why))
        return nullptr;
    return std::unique_ptr<ShotRenderer>(new ShotRenderer(std::move(impl)));
}

bool ShotRenderer::Draw(Engine& engine, std::string& why) {
    Impl& s = *impl_;
    const int w = engine.screen.width, h = engine.screen.height;
    if (w <= 0 || h <= 0) {
        why = "the screen has no size";
        return false;
    }
    SDL_GL_MakeCurrent(s.surface.window, s.surface.context);
    if (!s.Target(w, h, why))
        return false;
    glBindFramebuffer(GL_FRAMEBUFFER, s.framebuffer);
    s.surface.renderer->Draw(engine, w, h);
    glFinish();
    return true;
}

RenderStats ShotRenderer::stats() const {
    const Renderer& r = *impl_->surface.renderer;
    return RenderStats{r.drawCalls(), r.instances()};
}

bool ShotRenderer::Render(Engine& engine, RgbaImage& image, std::string& why) {
    if (!Draw(engine, why))
        return false;
    const int w = engine.screen.width, h = engine.screen.height;
    std::vector<std::uint8_t> rows(static_cast<size_t>(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (const GLenum e = glGetError(); e != GL_NO_ERROR) {
        why = "GL error " + std::to_string(e) + " while rendering";
        return false;
    }
    // GL reads from the bottom row up; pictures start at the top.
    image.width = w;
    image.height = h;
    image.pixels.resize(rows.size());
    const size_t stride = static_cast<size_t>(w) * 4;
    for (int y = 0; y < h; ++y)
        std::memcpy(image.pixels.data() + static_cast<size_t>(y) * stride,
                    rows.data() + static_cast<size_t>(h - 1 - y) * stride, stride);
    return true;
}

}  // namespace cf
