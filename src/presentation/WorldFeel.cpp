#include "presentation/WorldFeel.h"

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
constexpr float kShellDistance = 30.0f;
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
    // High in the camera's view, well beyond what it looks at, across the middle
    // of even a narrow phone's width: the sky above the grid the victory shows.
    const Transform& t = camera->transform();
    const Vec3 ahead = t.forward();
    const Vec3 up = t.up();
    const Vec3 side = t.right();
    const float half = std::tan(camera->fieldOfView * 0.5f * math::kDeg2Rad);
    const Vec3 centre = t.position() + ahead * kShellDistance + up * (kShellDistance * half * 0.62f);
    const float width = kShellDistance * half * 0.3f;  // a phone of 9 by 19.5 shows 0.46 of it
    static const char* const kColours[] = {"Firework Gold", "Firework Rose", "Firework Sky"};
    ClockRandom pick;
    int shell = 0;
    for (float delay : kShellDelays) {
        const float across = static_cast<float>(pick.NextDouble() * 2 - 1) * width;
        const float high = static_cast<float>(pick.NextDouble() * 2 - 1) * width * 0.5f;
        ParticleBursts::Emit(kColours[shell++ % 3], centre + side * across + up * high,
                             kShellSeconds, delay);
    }
}

bool WorldFeel::FlashAllowed() {
    return !GameCamera::ReduceMotion();
}

}  // namespace cf
