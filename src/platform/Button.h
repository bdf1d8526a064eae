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
    // Runs a list of calls; a call naming a missing method is logged with who asked.
    static void Run(const std::vector<Action>& actions, const std::string& caller);
    static void Describe(Fields<Button>& f);

    // Held down by the pointer that pressed it, and drawn sunk until that pointer goes up.
    bool pressed() const { return pressed_; }
    void SetPressed(bool down) { pressed_ = down; }

  private:
    bool pressed_ = false;
};

}  // namespace cf
