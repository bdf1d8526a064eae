#pragma once
#include <vector>

#include "platform/Types.h"

namespace cf {

// The primary pointer: pressed, held and released in the frame, position in pixels with the
// origin bottom-left. Backends feed events; the engine samples them once per frame.
class Input {
  public:
    void FeedPress(const Vec2& pixels);
    void FeedMove(const Vec2& pixels);
    void FeedRelease(const Vec2& pixels);
    void Sample();  // step 2 of a frame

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
    std::vector<Event> pending_;
    bool down_ = false;
    bool pressed_ = false, held_ = false, released_ = false;
    Vec2 position_ = Vec2(0);
};

}  // namespace cf
