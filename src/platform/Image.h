#pragma once
#include <string>

#include "platform/Component.h"
#include "platform/Types.h"

namespace cf {

template <class T>
class Fields;

// A UI image; with a fill amount below 1 it draws only that part (a fill image).
class Image : public Component {
  public:
    std::string sprite;
    Color color;
    float fillAmount = 1;
    static void Describe(Fields<Image>& f);
};

}  // namespace cf
