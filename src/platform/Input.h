#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/Types.h"

namespace cf {

class Button;
class Joystick;

// What the game is told from outside: the primary pointer (pressed, held and released in the
// frame, position in pixels with the origin bottom-left), HUD button presses and the on-screen
// joystick's axes. The input router (InputRouter) and the autoplay agent feed it; the engine
// samples the pointer once per frame. A journal, when set, hears each of these as the
// headless-script line that does the same (see docs/headless-script.md), so a session can be
// recorded and replayed.
class Input {
  public:
    void FeedPress(const Vec2& pixels);
    void FeedMove(const Vec2& pixels);
    void FeedRelease(const Vec2& pixels);
    // Presses a HUD button as a tap on it would; false when it cannot be (hidden, not
    // interactable).
    bool Click(Button& button);
    // Sets the joystick's axes until changed.
    void SetAxes(Joystick& joystick, float horizontal, float vertical);
    void Sample();  // step 2 of a frame

    using Journal = std::function<void(const std::string& line)>;
    void SetJournal(Journal journal) { journal_ = std::move(journal); }
    // Something else from outside that changes the game (pause, focus, the debug panel), as
    // its script line.
    void Note(const std::string& line) const {
        if (journal_)
            journal_(line);
    }

    bool pressedThisFrame() const { return pressed_; }
    bool held() const { return held_; }
    bool releasedThisFrame() const { return released_; }
    Vec3 position() const { return Vec3(position_, 0); }

    // Static access for game code, through the current engine.
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButton(int button);
    static bool GetMouseButtonUp(int button);
    static Vec3 mousePosition();

  private:
    enum class Kind { Press, Move, Release };
    struct Event {
        Kind kind;
        Vec2 at;
    };
    void Feed(Kind kind, const Vec2& at);
    std::vector<Event> pending_;
    bool down_ = false;
    bool pressed_ = false, held_ = false, released_ = false;
    Vec2 position_ = Vec2(0);
    Journal journal_;
};

}  // namespace cf
