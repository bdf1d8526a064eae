#pragma once
#include "platform/Component.h"
#include "platform/Types.h"

namespace cf {

template <class T>
class Fields;

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
};

// A UI rectangle: its size in canvas units, centred on the object's local position.
class RectTransform : public Component {
  public:
    Vec2 sizeDelta = Vec2(100, 100);
    // The point of the canvas (0..1 from its bottom-left corner, per axis) a rectangle right
    // under the canvas keeps its distance to when the screen's shape differs from the design;
    // below 0 on an axis: the edge of the third it stands in (the middle third: the centre).
    Vec2 anchor = Vec2(-1, -1);
    Rect rect() const {
        return Rect{-sizeDelta.x * 0.5f, -sizeDelta.y * 0.5f, sizeDelta.x, sizeDelta.y};
    }
    static void Describe(Fields<RectTransform>& f);
};

}  // namespace cf
