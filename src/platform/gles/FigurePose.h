#pragma once
#include <string>

#include "platform/Types.h"

namespace cf {

class Animator;

// How a figure stands at one moment, worked out from its animator alone. Angles are radians;
// a swing turns a limb forward about its hip or shoulder, a raise lifts an arm sideways away
// from the body. The body offset and tilt are in the animator object's frame, about the feet.
struct FigurePose {
    Vec3 offset = Vec3(0);
    Quat tilt = Quat(1, 0, 0, 0);
    float legSwing[2] = {0, 0};  // left, right
    float armSwing[2] = {0, 0};
    float armRaise[2] = {0, 0};

    // A limb's turn about its joint: swing first, then raise (side: 0 left, 1 right).
    Quat Arm(int side) const;
    Quat Leg(int side) const;
};

// The pose of a named state (or trigger) some seconds after it began. Unknown names stand
// still, as idle does without breathing.
FigurePose PoseOf(const std::string& state, float seconds);

// The pose an animator shows now (game time): its state, else its last trigger when the state
// has no pose of its own.
FigurePose PoseOf(const Animator& animator, float now);

// True for the names that have a pose.
bool HasPose(const std::string& name);

}  // namespace cf
