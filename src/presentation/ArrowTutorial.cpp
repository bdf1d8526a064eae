#include "presentation/ArrowTutorial.h"

#include "platform/ComponentRegistry.h"
#include "platform/Math3D.h"

namespace cf {

void ArrowTutorial::Start() {
    cam = Camera::main();
}

void ArrowTutorial::Update() {
    if (!cam)
        return;
    const Vec3 to = cam->transform().position() - transform().position();
    // Straight below the camera there is no heading to take; keep the one it has.
    if (to.x * to.x + to.z * to.z < 1e-10f)
        return;
    transform().SetRotation(math::LookRotation(Vec3(to.x, 0, to.z)));
}

void ArrowTutorial::Describe(Fields<ArrowTutorial>& f) {
    f.State("cam", &ArrowTutorial::cam, "The main camera, taken on the first frame.");
}

}  // namespace cf
