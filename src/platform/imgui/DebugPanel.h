#pragma once
#include <functional>
#include <memory>
#include <string>

struct SDL_Window;
union SDL_Event;

namespace cf {

class Engine;

// A small Dear ImGui window over the game with one text field: submitted text goes to
// Engine::debugPanelInput, as the headless `debug TEXT` command does. What it does to the game
// is told to the input's journal as those commands, so a recording replays it. Made, used and
// destroyed with the window's GL context current.
class DebugPanel {
  public:
    // None, with the reason, when ImGui cannot draw with this window and context.
    static std::unique_ptr<DebugPanel> Create(SDL_Window* window, void* glContext,
                                              std::string& why);
    ~DebugPanel();
    DebugPanel(const DebugPanel&) = delete;
    DebugPanel& operator=(const DebugPanel&) = delete;

    // Shows an event to the panel; true when it is the panel's alone (a press on the panel,
    // keys while its field has focus), so the game must not see it.
    bool Handle(const SDL_Event& event);
    // Draws the panel over the frame just drawn.
    void Draw(Engine& engine);
    // What its "Save session" button does; it answers the line the panel shows. None hides
    // the button.
    void SetSaveSession(std::function<std::string()> save) { saveSession_ = std::move(save); }

  private:
    DebugPanel() = default;
    std::string status_ = "Type a level number and press Enter.";
    char text_[256] = {};
    std::function<std::string()> saveSession_;
};

}  // namespace cf
