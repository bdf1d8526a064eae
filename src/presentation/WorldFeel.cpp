#include "presentation/WorldFeel.h"

#include <algorithm>
#include <cmath>

#include "platform/Camera.h"
#include "platform/CameraShaker.h"
#include "platform/ClockRandom.h"
#include "platform/Engine.h"
#include "platform/Math3D.h"
#include "platform/ParticleBursts.h"
#include "presentation/GameCamera.h"

namespace cf {

namespace {
constexpr float kSparkSeconds = 0.35f;
constexpr float kKillSeconds = 0.7f;
constexpr float kShellSeconds = 1.4f;
constexpr float kShellDistance = 40.0f;
// The shells' delays after the sound starts, roughly its crackles.
constexpr float kShellDelays[] = {0.0f, 0.3f, 0.65f, 0.9f, 1.3f, 1.6f};
}  // namespace

bool WorldFeel::Shake(const std::string& moment) {
    if (!Engine::HasCurrent() || GameCamera::ReduceMotion())
        return false;
    const ArtCatalog::Shakes& table = Engine::Current().templates.art().shakes();
    auto it = table.moments.find(moment);
    CameraShaker* shaker = CameraShaker::Instance();
    GameCamera* camera = GameCamera::Instance();
    if (it == table.moments.end() || !shaker || !camera)
        return false;
    // One at a time and a breath between: a row of trap kills is one jolt, not a storm.
    if (shaker->activeShakes() > 0 || shaker->quietSeconds() < table.cooldown)
        return false;
    const ArtCatalog::Shake& s = it->second;
    camera->ShakerCamera(s.magnitude, s.roughness, s.fadeIn, s.fadeOut);
    return shaker->activeShakes() > 0;
}

void WorldFeel::BattleHit(const Vec3& feet, int damage) {
    ParticleBursts::Emit("Spark", feet + Vec3(0, kChest, 0), kSparkSeconds);
    if (!Engine::HasCurrent())
        return;
    if (damage >= Engine::Current().templates.art().shakes().heavyHit)
        Shake(HeavyHit);
}

void WorldFeel::Kill(const Vec3& feet) {
    ParticleBursts::Emit("Kill", feet + Vec3(0, kChest, 0), kKillSeconds);
}

void WorldFeel::Fireworks() {
    Camera* camera = Camera::main();
    if (!camera || !Engine::HasCurrent())
        return;
    // Far off, an eighth of the view below its top edge: the sky over the grid even when the
    // camera looks down at the winner, clear of the bar at the top of the screen; across the
    // middle of even a narrow phone's width.
    const Transform& t = camera->transform();
    const Vec3 forward = t.forward();
    Vec3 ahead(forward.x, 0, forward.z);
    ahead = glm::length(ahead) > 1e-3f ? glm::normalize(ahead) : Vec3(0, 0, 1);
    const Vec3 side = t.right();
    const float fov = camera->fieldOfView * math::kDeg2Rad;
    const float pitch = std::asin(std::clamp(forward.y, -1.0f, 1.0f));
    const float elevation = pitch + fov * 0.5f - fov * 0.13f;
    const Vec3 centre =
        t.position() + ahead * kShellDistance + Vec3(0, kShellDistance * std::tan(elevation), 0);
    const float width = kShellDistance * std::tan(fov * 0.5f) * 0.4f;
    const Vec3 up(0, 1, 0);
    static const char* const kColours[] = {"Firework Gold", "Firework Rose", "Firework Sky"};
    ClockRandom pick;
    int shell = 0;
    for (float delay : kShellDelays) {
        const float across = static_cast<float>(pick.NextDouble() * 2 - 1) * width;
        const float high = static_cast<float>(pick.NextDouble() * 2 - 1) * width * 0.3f;
        ParticleBursts::Emit(kColours[shell++ % 3], centre + side * across + up * high,
                             kShellSeconds, delay);
    }
}

bool WorldFeel::FlashAllowed() {
    return !GameCamera::ReduceMotion();
}

}  // namespace cf
