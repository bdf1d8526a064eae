#pragma once
#include "platform/Component.h"
#include "platform/Types.h"

namespace cf {

template <class T>
class Fields;

struct Ray {
    Vec3 origin;
    Vec3 direction;
};

// A perspective camera looking along its +z. Screen points are pixels, origin bottom-left,
// z the distance in front of the camera.
class Camera : public Component {
  public:
    float fieldOfView = 60;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;

    int pixelWidth() const;
    int pixelHeight() const;
    Vec3 WorldToScreenPoint(const Vec3& world) const;
    Ray ScreenPointToRay(const Vec3& screen) const;

    // The first active camera tagged "MainCamera".
    static Camera* main();
    static void Describe(Fields<Camera>& f);
};

}  // namespace cf
