#pragma once
#include "platform/Component.h"

namespace cf {

template <class T>
class Fields;

// The on-screen joystick: two axes in -1..1, fed in a window by the floating stick and the keys
// (FloatingStick), or by a script.
class Joystick : public Component {
  public:
    float Horizontal() const { return horizontal_; }
    float Vertical() const { return vertical_; }
    void SetAxes(float horizontal, float vertical);
    void ResetInput() { SetAxes(0, 0); }
    static void Describe(Fields<Joystick>& f);

  private:
    float horizontal_ = 0, vertical_ = 0;
};

}  // namespace cf
