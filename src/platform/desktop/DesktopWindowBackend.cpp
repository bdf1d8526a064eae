// The window on a desktop: its own window under X11 or Wayland, a loop of its own that sleeps
// to the target frame rate and while minimised, and recordings saved to the data folder.
#include <SDL.h>

#include <ctime>
#include <memory>
#include <string>

#include "platform/Engine.h"
#include "platform/Services.h"
#include "platform/SessionRecorder.h"
#include "platform/sdl/SdlHaptics.h"
#include "platform/sdl/WindowBackend.h"

namespace cf {

namespace {

class DesktopWindowBackend final : public WindowBackend {
  public:
    bool DisplayNamed() const override {
        return SDL_getenv("DISPLAY") || SDL_getenv("WAYLAND_DISPLAY");
    }

    bool HearsWindowEvents() const override { return true; }

    void InstallHaptics(Services& s) override {
        auto rumble = std::make_unique<SdlHaptics>();
        rumble->Wrap(std::move(s.haptics));
        haptics_ = rumble.get();
        s.haptics = std::move(rumble);
    }

    void RemoveHaptics(Services& s) override {
        if (haptics_ && s.haptics.get() == haptics_)
            s.haptics = haptics_->TakeWrapped();
        haptics_ = nullptr;
    }

    // Minimised: no frames, only waiting for the window to come back.
    bool WaitWhileMinimised(Frames& frames) override {
        SDL_Event e;
        bool running = true;
        while (running && frames.IsMinimised() && SDL_WaitEventTimeout(&e, 100))
            running = frames.Handle(e);
        return running;
    }

    void AfterFrame(Engine&) override {}

    // Keeps to the target frame rate when the swap does not already hold us back.
    void Pace(int targetFrameRate, double spent) override {
        if (targetFrameRate <= 0)
            return;
        const double budget = 1.0 / targetFrameRate;
        if (spent < budget)
            SDL_Delay(static_cast<Uint32>((budget - spent) * 1000));
    }

    void FrameTimed(double) override {}

    bool Run(Frames& frames, const std::function<std::shared_ptr<void>()>&) override {
        while (frames.Step()) {
        }
        return frames.End();
    }

    // A file under recordings/ of the data folder, named by the time it was saved.
    std::string SaveSession(Engine& engine, const SessionRecorder& recorder) override {
        const std::string folder = engine.storage.dataFolder() + "/recordings";
        engine.storage.CreateFolder(folder);
        char name[64];
        const std::time_t now = std::time(nullptr);
        std::strftime(name, sizeof name, "session-%Y%m%d-%H%M%S.replay", std::localtime(&now));
        const std::string path = folder + "/" + name;
        std::string error;
        if (!recorder.Save(path, error)) {
            engine.log.Write("recording: " + error);
            // The player pressed for it and may be about to send it: say so on the screen.
            engine.notices.Post("The session could not be saved", error);
            return "Could not save: " + error;
        }
        engine.log.Write("recording: saved " + path);
        return std::string("Saved ") + name;
    }

  private:
    SdlHaptics* haptics_ = nullptr;
};

}  // namespace

std::unique_ptr<WindowBackend> WindowBackend::Create() {
    return std::make_unique<DesktopWindowBackend>();
}

}  // namespace cf
