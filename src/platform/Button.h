#pragma once
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Ref.h"

namespace cf {

template <class T>
class Fields;
class GameObject;

// A HUD button: a click calls each listed method by name on the first behaviour of the named
// type on the target object.
class Button : public Component {
  public:
    struct Action {
        Ref<GameObject> target;
        std::string component;
        std::string method;
    };
    std::vector<Action> onClick;
    bool interactable = true;

    // Returns false when the button cannot be pressed (hidden, not interactable).
    bool Click();
    static void Describe(Fields<Button>& f);
};

}  // namespace cf
