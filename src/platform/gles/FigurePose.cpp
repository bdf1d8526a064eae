/*
 * Computes how a figure stands purely from a pose name and the seconds since it began, so no pose
 * is carried from one frame to the next. PoseOf picks the name from the animator and looks up its
 * function in the table, and that function fills a FigurePose from waves and ramps. Arm and Leg
 * then turn its plain angles into joint rotations. A new pose needs a function here and an entry
 * in Poses, which HasPose consults too.
 */
#include "platform/gles/FigurePose.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/Animator.h"

namespace cf {

namespace {

constexpr float kPi = 3.14159265358979f;
const Vec3 kX(1, 0, 0), kY(0, 1, 0), kZ(0, 0, 1);

float Wave(float seconds, float period) {
    return std::sin(2 * kPi * seconds / period);
}

float Fraction(float seconds, float period) {
    // For example, 2 seconds at a period of 0.8 are 2.5 cycles, which gives 0.5.
    const float u = seconds / period;
    return u - std::floor(u);
}

// A punch over one cycle: out fast, back slower, 0 at rest and 1 at full reach.
float Punch(float u) {
    // Rises along a quarter sine up to 0.35, then falls in a straight line to 0 at 0.8 and rests
    // until the cycle ends; at 0.575 it is 0.5.
    return u < 0.35f ? std::sin(0.5f * kPi * u / 0.35f) : std::max(0.0f, 1 - (u - 0.35f) / 0.45f);
}

void Stance(FigurePose& p) {
    p.legSwing[0] = 0.3f;
    p.legSwing[1] = -0.2f;
}

FigurePose Idle(float t) {
    FigurePose p;
    const float breath = Wave(t, 2.4f);
    p.offset.y = 0.025f * breath;
    p.armRaise[0] = p.armRaise[1] = 0.08f + 0.03f * breath;
    return p;
}

FigurePose Run(float t) {
    FigurePose p;
    // The period of 1/1.2 seconds means 1.2 full strides per second. Each arm swings against the
    // leg on its own side.
    const float s = Wave(t, 1 / 1.2f);
    p.legSwing[0] = 0.75f * s;
    p.legSwing[1] = -0.75f * s;
    p.armSwing[0] = -0.6f * s;
    p.armSwing[1] = 0.6f * s;
    // The absolute value gives two bounces per stride, one for each step.
    p.offset.y = 0.07f * std::fabs(s);
    p.tilt = glm::angleAxis(0.14f, kX);  // leaning into the run
    return p;
}

FigurePose Fight(float t) {
    FigurePose p;
    const float reach = Punch(Fraction(t, 0.8f));
    p.armSwing[0] = 0.9f;  // guard
    p.armSwing[1] = 0.3f + 1.3f * reach;
    p.offset.z = 0.3f * reach;
    p.tilt = glm::angleAxis(0.15f * reach, kX);
    Stance(p);
    return p;
}

FigurePose Death(float t) {
    FigurePose p;
    // Stays at 1 after 0.45 seconds, so the body remains down however long the state lasts.
    const float u = std::min(t / 0.45f, 1.0f);
    // Starts fast and settles gently: at u = 0.5 the fall is already 0.75 done.
    const float fall = 1 - (1 - u) * (1 - u);
    p.tilt = glm::angleAxis(-0.5f * kPi * fall, kX);  // onto its back
    p.offset.y = 0.2f * fall;                         // its back rests on the ground
    p.armRaise[0] = p.armRaise[1] = 0.5f * fall;
    return p;
}

FigurePose Victory(float t) {
    FigurePose p;
    const float u = Fraction(t, 0.7f);
    // Half a sine per cycle starts and ends at 0, so one hop runs into the next without a jerk.
    p.offset.y = 0.45f * std::sin(kPi * u);
    p.armRaise[0] = p.armRaise[1] = 2.6f + 0.3f * Wave(t, 0.7f);
    p.legSwing[0] = p.legSwing[1] = 0.3f * std::sin(kPi * u);
    return p;
}

FigurePose Sleep(float t) {
    FigurePose p;
    p.tilt = glm::angleAxis(-0.5f * kPi, kZ);  // on its right side, curled up
    p.offset.y = 0.31f + 0.03f * Wave(t, 3.5f);
    p.legSwing[0] = p.legSwing[1] = 0.6f;
    p.armSwing[0] = p.armSwing[1] = 0.8f;
    return p;
}

FigurePose Boxing(float t) {
    FigurePose p;
    const float period = 0.5f;
    // The number of whole punches so far picks the arm: left when even, right when odd. This
    // relies on PoseOf never passing a negative time, since -1 % 2 is -1 in C++ and would index
    // outside the arrays.
    const int side = static_cast<int>(std::floor(t / period)) % 2;
    const float reach = Punch(Fraction(t, period));
    // Both arms take the guard first, then the punching one is overwritten.
    p.armSwing[0] = p.armSwing[1] = 0.9f;
    p.armSwing[side] = 0.4f + 1.2f * reach;
    p.offset.y = 0.04f * std::fabs(Wave(t, 2 * period));
    Stance(p);
    return p;
}

FigurePose Lifting(float t) {
    FigurePose p;
    // Goes from 0 to 1 and back in 1.6 seconds, beginning at the bottom of the squat.
    const float up = 0.5f - 0.5f * std::cos(2 * kPi * t / 1.6f);
    p.armSwing[0] = p.armSwing[1] = 2.1f + 0.9f * up;  // from the chest to overhead
    p.offset.y = -0.18f * (1 - up);                    // squats between lifts
    p.legSwing[0] = p.legSwing[1] = 0.5f * (1 - up);
    return p;
}

FigurePose Dancing(float t) {
    FigurePose p;
    const float s = Wave(t, 1.0f);
    p.tilt = glm::angleAxis(0.6f * s, kY) * glm::angleAxis(0.2f * s, kZ);
    p.offset.y = 0.08f * std::fabs(Wave(t, 1.0f));
    p.armRaise[0] = 1.5f + 1.0f * s;
    p.armRaise[1] = 1.5f - 1.0f * s;
    p.legSwing[0] = 0.3f * s;
    p.legSwing[1] = -0.3f * s;
    return p;
}

using PoseFunction = FigurePose (*)(float);

const std::map<std::string, PoseFunction>& Poses() {
    static const std::map<std::string, PoseFunction> poses{
        {"Idle", Idle},     {"Run", Run},         {"Fight", Fight},
        {"Death", Death},   {"Victory", Victory}, {"Sleep", Sleep},
        {"Boxing", Boxing}, {"Lifting", Lifting}, {"Dancing", Dancing}};
    return poses;
}

}  // namespace

Quat FigurePose::Arm(int side) const {
    // A positive raise means outward on both sides, but outward is -x on the left, hence the
    // flipped sign.
    const float outward = side == 0 ? -armRaise[0] : armRaise[1];
    return glm::angleAxis(outward, kZ) * glm::angleAxis(-armSwing[side], kX);
}

Quat FigurePose::Leg(int side) const {
    // Negative because a positive turn about x would carry a hanging limb backwards.
    return glm::angleAxis(-legSwing[side], kX);
}

bool HasPose(const std::string& name) {
    return Poses().count(name) > 0;
}

FigurePose PoseOf(const std::string& state, float seconds) {
    const auto it = Poses().find(state);
    return it == Poses().end() ? FigurePose{} : it->second(std::max(seconds, 0.0f));
}

FigurePose PoseOf(const Animator& animator, float now) {
    // A trigger's pose is used only when the state has none, and its time still counts from the
    // start of the state.
    const std::string& name = !HasPose(animator.state()) && HasPose(animator.lastTrigger())
                                  ? animator.lastTrigger()
                                  : animator.state();
    return PoseOf(name, now - animator.stateStartTime());
}

}  // namespace cf
