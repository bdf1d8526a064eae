#pragma once
#include "platform/Types.h"

namespace cf {

// Sign and random-sign helpers of the shared toolbox.
class MathHelper {
  public:
    static int GetSign(int value);
    static float GetSign(float value);
    static float RandomSignF();
    static int RandomSignI();
    static Vec3 RandomVector();
};

}  // namespace cf
