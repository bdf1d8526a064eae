#pragma once
#include <string>

#include "platform/Component.h"

namespace cf {

template <class T>
class Fields;

// A text input field of the UI.
class InputField : public Component {
  public:
    std::string text;
    static void Describe(Fields<InputField>& f);
};

}  // namespace cf
