#pragma once
#include <functional>
#include <memory>
#include <string>

union SDL_Event;

namespace cf {

class Engine;
class SessionRecorder;
class Services;

// What the window does differently where it runs: in a desktop's own window, or on a browser
// page's canvas. The shared window code (WindowApp.cpp) calls only this; each platform has one
// file that defines Create (desktop/DesktopWindowBackend.cpp, web/BrowserWindowBackend.cpp),
// and a build links the one of its platform.
class WindowBackend {
  public:
    // The window as its backend may drive it.
    class Frames {
      public:
        virtual bool Step() = 0;  // one frame; false once the window is to close
        virtual bool End() = 0;   // after the last: false when the shot could not be written
        virtual bool Handle(const SDL_Event& event) = 0;  // false once the window is to close
        virtual void SetFocused(bool focused) = 0;
        virtual void SetMinimised(bool minimised) = 0;
        virtual bool IsMinimised() const = 0;
        virtual Engine* CurrentEngine() = 0;  // none before the first frame and after the last

      protected:
        ~Frames() = default;
    };

    static std::unique_ptr<WindowBackend> Create();
    virtual ~WindowBackend() = default;

    // Whether a display to show a window on is named, before SDL is asked for one.
    virtual bool DisplayNamed() const = 0;
    // Whether SDL's window events tell the focus and minimising (else the backend tells them).
    virtual bool HearsWindowEvents() const = 0;
    // The platform's haptics while the window runs, wrapping the service there (the recording
    // one, which still hears every call); Remove puts that one back.
    virtual void InstallHaptics(Services& services) = 0;
    virtual void RemoveHaptics(Services& services) = 0;

    // Before a frame's events: waits while the window is minimised, handling what comes. False
    // once the window is to close.
    virtual bool WaitWhileMinimised(Frames& frames) = 0;
    // After a frame's step, before its work is timed.
    virtual void AfterFrame(Engine& engine) = 0;
    // Holds the frame back to the target rate; spent is the time since the last frame began.
    virtual void Pace(int targetFrameRate, double spent) = 0;
    // After each frame, with the time its work took (without waiting for the display).
    virtual void FrameTimed(double workSeconds) = 0;

    // Runs the frames until Step answers false, then End, whose answer it gives. keep hands
    // over the window and what owns the engine, for frames that run after this returns.
    virtual bool Run(Frames& frames, const std::function<std::shared_ptr<void>()>& keep) = 0;

    // The session so far, as the player can send it; answers the line the debug panel shows.
    virtual std::string SaveSession(Engine& engine, const SessionRecorder& recorder) = 0;
};

}  // namespace cf
