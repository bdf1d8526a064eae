#pragma once
#include <string>

#include "platform/Component.h"
#include "platform/Types.h"

namespace cf {

template <class T>
class Fields;

// A text label. Changes are recorded in the trace, as a player would see them.
class Text : public Component {
  public:
    // Tint of the letters, RGBA 0..1; its alpha fades the label and its outline together.
    Color color;

    const std::string& text() const { return text_; }
    void SetText(const std::string& value);
    static void Describe(Fields<Text>& f);

  private:
    std::string text_;
};

}  // namespace cf
