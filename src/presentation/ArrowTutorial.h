#pragma once
#include "platform/Behaviour.h"
#include "platform/Camera.h"
#include "platform/Ref.h"

namespace cf {

template <class T>
class Fields;

// Keeps a tutorial arrow turned towards the camera about the vertical axis.
class ArrowTutorial : public Behaviour {
  public:
    Ref<Camera> cam;

    void Start() override;
    void Update() override;

    static void Describe(Fields<ArrowTutorial>& f);
};

}  // namespace cf
