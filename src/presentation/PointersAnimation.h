#pragma once
#include <vector>

#include "platform/Behaviour.h"
#include "platform/Ref.h"
#include "platform/Routine.h"
#include "platform/SpriteRenderer.h"
#include "platform/Types.h"

namespace cf {

template <class T>
class Fields;

// Running lights along a row of arrow sprites: three lights chase each other, one arrow at a
// time.
class PointersAnimation : public Behaviour {
  public:
    std::vector<Ref<SpriteRenderer>> arrowImages;
    float delayTime = 0.2f;
    Color idleColorArrow{1, 1, 1, 0.4f};
    Color flashingColorArrow{1, 0.85f, 0.2f, 1};

    void OnEnable() override;
    void OnDisable() override;
    void ActiveAnimation();

    static void Describe(Fields<PointersAnimation>& f);

  private:
    Routine StartAnimation();
    Routine AnimationArrow();
    void Paint(size_t index, const Color& color);
};

}  // namespace cf
