#pragma once
#include <vector>

#include "platform/Behaviour.h"
#include "platform/Button.h"
#include "platform/Ref.h"

namespace cf {

template <class T>
class Fields;
class Spline;

// Moves its object along a spline at a steady speed in game time, facing along the curve with
// world up as up. At the end it stops following and makes the onEnd calls, once per arrival:
// moving it back (a smaller distance) and following again makes them again on the next arrival.
class SplineFollower : public Behaviour {
  public:
    Ref<Spline> spline;
    float followSpeed = 1;
    bool follow = true;
    float distance = 0;
    // Each call names a behaviour type on the target object and a method registered on it,
    // exactly as a Button's onClick.
    std::vector<Button::Action> onEnd;

    bool reachedEnd() const { return reachedEnd_; }

    void Update() override;
    static void Describe(Fields<SplineFollower>& f);

  private:
    void CallOnEnd();
    bool reachedEnd_ = false;
};

}  // namespace cf
