#pragma once
#include <vector>

#include "platform/Behaviour.h"
#include "platform/Types.h"

namespace cf {

template <class T>
class Fields;

// Shakes the camera it sits on: noise-driven offsets of position and rotation that fade in and
// out. The offsets are applied to the rendered pose only, so camera moves are never fought.
class CameraShaker : public Behaviour {
  public:
    static CameraShaker* Instance();

    void ShakeOnce(float magnitude, float roughness, float fadeInTime, float fadeOutTime);
    void Clear();
    int activeShakes() const { return static_cast<int>(shakes_.size()); }
    // Seconds of game time since the last shake ended (large before the first).
    float quietSeconds() const { return shakes_.empty() ? quiet_ : 0; }

    Vec3 positionOffset() const { return positionOffset_; }
    Vec3 rotationOffset() const { return rotationOffset_; }  // Euler degrees

    Vec3 positionInfluence = Vec3(0.15f);
    Vec3 rotationInfluence = Vec3(1);

    void Update() override;
    static void Describe(Fields<CameraShaker>& f);

  private:
    struct Shake {
        float magnitude, roughness, fadeIn, fadeOut;
        float age = 0;
        float tick;
    };
    std::vector<Shake> shakes_;
    float quiet_ = 1e9f;  // seconds of game time without a shake
    Vec3 positionOffset_ = Vec3(0);
    Vec3 rotationOffset_ = Vec3(0);
};

}  // namespace cf
