// The window on a browser page: the canvas, frames run by the page's own loop and paced by the
// browser, visibility and focus from the page's events (web/pre.js), saves copied out to the
// page's database, and recordings offered to the player as a download.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "platform/Engine.h"
#include "platform/Services.h"
#include "platform/SessionRecorder.h"
#include "platform/sdl/WindowBackend.h"
#include "platform/web/WebHaptics.h"
#include "platform/web/WebPage.h"

namespace {

// The body is JavaScript.
// clang-format off
EM_JS(int, cf_offer_download, (const char* name, const char* bytes, int size), {
    if (typeof document == "undefined")
        return 0;
    try {
        const blob = new Blob([HEAPU8.slice(bytes, bytes + size)], {type: "text/plain"});
        const url = URL.createObjectURL(blob);
        const a = document.createElement("a");
        a.href = url;
        a.download = UTF8ToString(name);
        a.style.display = "none";
        document.body.appendChild(a);
        a.click();
        a.remove();
        // The browser has taken the file once the click is handled; the URL may go later.
        setTimeout(function() { URL.revokeObjectURL(url); }, 60000);
        return 1;
    } catch (e) {
        console.warn("crowdforge: the recording could not be offered: " + e);
        return 0;
    }
});
// clang-format on

}  // namespace

namespace cf {

namespace {

WindowBackend::Frames* playing = nullptr;  // the window the page runs

class BrowserWindowBackend final : public WindowBackend {
  public:
    bool DisplayNamed() const override { return true; }  // the page's canvas

    // The page's own visibility and focus events decide (crowdforge_page_visible and
    // crowdforge_page_focused below): SDL's arrive only with the next frame, and a hidden page
    // has none.
    bool HearsWindowEvents() const override { return false; }

    void InstallHaptics(Services& s) override {
        auto vibration = std::make_unique<WebHaptics>();
        vibration->Wrap(std::move(s.haptics));
        haptics_ = vibration.get();
        s.haptics = std::move(vibration);
    }

    void RemoveHaptics(Services& s) override {
        if (haptics_ && s.haptics.get() == haptics_)
            s.haptics = haptics_->TakeWrapped();
        haptics_ = nullptr;
    }

    // A browser stops calling a hidden page's frames by itself, and would spin in a wait.
    bool WaitWhileMinimised(Frames&) override { return true; }

    void AfterFrame(Engine& engine) override {
        WebPage::NoteDataChanges(engine.storage.changes());
        WebPage::ReadSafeArea(engine.screen);  // for the next frame
    }

    // The browser paces a page's frames itself.
    void Pace(int, double) override {}

    void FrameTimed(double workSeconds) override { WebPage::NoteFrame(workSeconds); }

    // A page cannot block: its event loop runs the frames, and the window with what owns the
    // engine stays on the heap for as long as the page plays.
    bool Run(Frames& frames, const std::function<std::shared_ptr<void>()>& keep) override {
        struct Looping {
            Frames& frames;
            std::shared_ptr<void> kept;
        };
        auto* looping = new Looping{frames, keep()};
        playing = &frames;
        emscripten_set_main_loop_arg(
            [](void* arg) {
                auto* l = static_cast<Looping*>(arg);
                if (l->frames.Step())
                    return;
                emscripten_cancel_main_loop();
                playing = nullptr;
                l->frames.End();
                // The page goes on showing the last frame: tearing the window down would blank
                // the canvas, so the game stays as it ended until the page closes. The page and
                // its tests learn of the end here.
                std::puts("crowdforge: window closed");
                std::fflush(stdout);
            },
            looping, 0, 0);
        return true;
    }

    // The browser's data folder is out of the player's reach: the recording, byte for byte
    // what the desktop writes, is offered as a download.
    std::string SaveSession(Engine& engine, const SessionRecorder& recorder) override {
        char name[64];
        const std::time_t now = std::time(nullptr);
        std::strftime(name, sizeof name, "crowdforge-session-%Y%m%d-%H%M%S.replay",
                      std::localtime(&now));
        const std::string text = recorder.Text();
        if (!cf_offer_download(name, text.data(), static_cast<int>(text.size()))) {
            const std::string error = "the browser would not offer it as a download";
            engine.log.Write("recording: " + error);
            engine.notices.Post("The session could not be saved", error);
            return "Could not save: " + error;
        }
        engine.log.Write(std::string("recording: offered ") + name + " as a download");
        return std::string("Downloading ") + name;
    }

  private:
    WebHaptics* haptics_ = nullptr;
};

}  // namespace

std::unique_ptr<WindowBackend> WindowBackend::Create() {
    return std::make_unique<BrowserWindowBackend>();
}

}  // namespace cf

// Called by web/pre.js as the page is hidden or shown and gains or loses the focus. The game's
// saves on losing the focus happen here and now, and reach the page's database before the
// browser may stop the page.
extern "C" EMSCRIPTEN_KEEPALIVE void crowdforge_page_visible(int visible) {
    using cf::playing;
    if (!playing || !playing->CurrentEngine())
        return;
    if (!visible)
        playing->SetFocused(false);
    playing->SetMinimised(!visible);
    if (visible)
        playing->SetFocused(true);
    cf::WebPage::NoteDataChanges(playing->CurrentEngine()->storage.changes());
}

extern "C" EMSCRIPTEN_KEEPALIVE void crowdforge_page_focused(int focused) {
    using cf::playing;
    if (!playing || !playing->CurrentEngine())
        return;
    playing->SetFocused(focused != 0);
    cf::WebPage::NoteDataChanges(playing->CurrentEngine()->storage.changes());
}
