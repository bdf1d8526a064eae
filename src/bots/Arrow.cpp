/*
 * Flies an arrow at a bot and deals damage on arrival. ActiveArrow stores the target and starts
 * ThrowArrow, a coroutine that moves the arrow one step a frame. While the target exists the arrow
 * homes in on it; without one it flies on and is removed after a short delay through the method
 * registered in the constructor.
 */
#include "bots/Arrow.h"

#include <glm/geometric.hpp>

#include "bots/Bot.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/Math3D.h"
#include "platform/Time.h"

namespace cf {

namespace {
constexpr float kHitRadius = 1;
constexpr float kOrphanLifetime = 1.5f;
const Vec3 kAimHeight(0, 1, 0);
}  // namespace

Arrow::Arrow() {
    // The name must match the one passed to Invoke in ThrowArrow.
    RegisterMethod("DestroyArrow", [this] { Engine::Current().scene.Destroy(&gameObject()); });
}

void Arrow::ActiveArrow(Bot* targetBot) {
    // Set before the coroutine starts, since the target decides how it flies.
    targetThrow = Ref<Bot>(targetBot);
    StartCoroutine(ThrowArrow());
}

Routine Arrow::ThrowArrow() {
    for (;;) {
        Transform& t = transform();
        const float step = Time::deltaTime() * speedThrow;
        if (targetThrow) {
            const Vec3 target = targetThrow->transform().position();
            const Vec3 aim = target + kAimHeight;
            // Tested before this frame's move, so a hit is found from where the last step ended.
            if (glm::length(aim - t.position()) <= kHitRadius) {
                targetThrow->TakeDamage(forceDamage);
                // Removed at the end of the frame; this step still finishes.
                Engine::Current().scene.Destroy(&gameObject());
            }
            const Vec3 d = target - t.position();
            if (d != Vec3(0))
                t.SetRotation(math::LookRotation(Vec3(d.x, 0, d.z)));
            const Vec3 to = aim - t.position();
            const float length = glm::length(to);
            // Landing exactly on the aim point prevents overshooting, and also avoids dividing by
            // a zero length.
            t.SetPosition(length <= step ? aim : t.position() + to / length * step);
        } else {
            // The first request decides when the orphan goes.
            if (!destroyScheduled_) {
                destroyScheduled_ = true;
                Invoke("DestroyArrow", kOrphanLifetime);
            }
            // The facing, taken as a step in the arrow's own axes, so it turns once more.
            const Vec3 offset = t.forward() * step;
            t.SetPosition(t.position() + t.rotation() * offset);
        }
        // The loop has no exit of its own; the flight goes on until the object is destroyed.
        co_await NextFrame{};
    }
}

void Arrow::Describe(Fields<Arrow>& f) {
    f.Field("speedThrow", &Arrow::speedThrow, "Flight speed, units per second.")
        .State("forceDamage", &Arrow::forceDamage, "Damage dealt on a hit, set by the shooter.")
        .State("targetThrow", &Arrow::targetThrow, "The bot the arrow flies at.");
}

}  // namespace cf
