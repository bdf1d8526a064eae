#pragma once
#include <string>

#include "platform/Component.h"
#include "platform/Types.h"

namespace cf {

template <class T>
class Fields;

// A flat picture in the world, tinted; higher sorting orders are drawn over lower ones.
class SpriteRenderer : public Component {
  public:
    std::string sprite;
    Color color;
    int sortingOrder = 0;

    static void Describe(Fields<SpriteRenderer>& f);
};

}  // namespace cf
