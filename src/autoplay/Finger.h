#pragma once
#include "platform/Types.h"

namespace cf {

class Engine;

// The agent's one finger on the screen: what it feeds reaches the game's input like a touch.
class Finger {
  public:
    void Press(Engine& engine, const Vec2& pixels);
    void MoveTo(Engine& engine, const Vec2& pixels);
    void Release(Engine& engine);

    bool down() const { return down_; }
    Vec2 position() const { return position_; }

  private:
    bool down_ = false;
    Vec2 position_ = Vec2(0);
};

}  // namespace cf
