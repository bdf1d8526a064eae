/*
 * Runs three copies of one endless routine over the same arrows, started one after another so that
 * the lights stay apart. Enabling the component paints the row idle and starts the sequence;
 * disabling stops its routines, so enabling it again does not pile more lights onto the old ones.
 */
#include "presentation/PointersAnimation.h"

#include "platform/ComponentRegistry.h"

namespace cf {

namespace {
constexpr float kSecondLightExtra = 0.8f;
constexpr float kThirdLightExtra = 1.0f;
}  // namespace

void PointersAnimation::OnEnable() {
    ActiveAnimation();
}

void PointersAnimation::OnDisable() {
    StopAllCoroutines();
}

void PointersAnimation::ActiveAnimation() {
    for (size_t i = 0; i < arrowImages.size(); ++i)
        Paint(i, idleColorArrow);
    StartCoroutine(StartAnimation());
}

void PointersAnimation::Paint(size_t index, const Color& color) {
    if (index < arrowImages.size() && arrowImages[index])
        arrowImages[index]->color = color;
}

Routine PointersAnimation::StartAnimation() {
    // With delayTime 0.2 the second light starts at 1.0 s and the third 1.2 s later, at 2.2 s,
    // which puts them 5 and 11 steps behind the first.
    StartCoroutine(AnimationArrow());
    co_await WaitSeconds{delayTime + kSecondLightExtra};
    StartCoroutine(AnimationArrow());
    co_await WaitSeconds{delayTime + kThirdLightExtra};
    StartCoroutine(AnimationArrow());
}

Routine PointersAnimation::AnimationArrow() {
    if (arrowImages.empty())
        co_return;
    size_t index = 0;
    for (;;) {
        if (index >= arrowImages.size())
            index = 0;
        // Unlight before lighting: in a row of one arrow both calls hit index 0, and the reverse
        // order would leave it idle.
        Paint(index == 0 ? arrowImages.size() - 1 : index - 1, idleColorArrow);
        Paint(index, flashingColorArrow);
        ++index;
        co_await WaitSeconds{delayTime};
    }
}

void PointersAnimation::Describe(Fields<PointersAnimation>& f) {
    f.Field("arrowImages", &PointersAnimation::arrowImages,
            "The arrows, in the order the lights run along them.")
        .Field("delayTime", &PointersAnimation::delayTime, "Seconds a light stays on one arrow.")
        .Field("idleColorArrow", &PointersAnimation::idleColorArrow, "Colour of an unlit arrow.")
        .Field("flashingColorArrow", &PointersAnimation::flashingColorArrow,
               "Colour of a lit arrow.");
}

}  // namespace cf
