#include "presentation/WorldFeel.h"

#include <algorithm>
#include <cmath>

#include "core/GameUI.h"
#include "platform/Camera.h"
#include "platform/CameraShaker.h"
#include "platform/ClockRandom.h"
#include "platform/Engine.h"
#include "platform/Math3D.h"
#include "platform/ParticleBursts.h"
#include "platform/Screen.h"
#include "presentation/GameCamera.h"

namespace cf {

namespace {
constexpr float kSparkSeconds = 0.35f;
constexpr float kKillSeconds = 0.7f;
constexpr float kShellSeconds = 1.4f;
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
    // Far off, each shell on the ray through a point of the picture: its whole burst below the
    // HUD's top bar (on a notched phone too) and across the middle of even a narrow phone's
    // width, the sky over the grid even when the camera looks down at the winner.
    const Transform& t = camera->transform();
    const float tanHalf = std::tan(camera->fieldOfView * 0.5f * math::kDeg2Rad);
    const float aspect = Screen::Height() > 0 ? static_cast<float>(Screen::Width()) /
                                                    static_cast<float>(Screen::Height())
                                              : 1.0f;
    const GameUI* ui = GameUI::Instance();
    const float barBottom = ui ? ui->TopBarBottom() : 0.0f;
    // The burst's reach as a fraction of the picture's height at the shells' distance. The
    // victory camera looks down, so the sky is a thin band; under a phone's bar there is only
    // the far ground, where a whole burst would be half buried: each shell bursts low enough
    // that its centre and most of its stars show under the bar.
    const float reach = kShellReach / (kShellDistance * tanHalf * 2);
    const float highest = barBottom + reach * kShellBelowBar + 0.01f;
    static const char* const kColours[] = {"Firework Gold", "Firework Rose", "Firework Sky"};
    ClockRandom pick;
    int shell = 0;
    for (float delay : kShellDelays) {
        const auto across = static_cast<float>(pick.NextDouble() * 2 - 1) * 0.45f;
        const auto down = highest + static_cast<float>(pick.NextDouble()) * 0.06f;
        // From the picture's top edge (0) down, to the view's -1..1 along each axis.
        const float ndcY = 1 - 2 * std::min(down, 0.5f);
        const Vec3 ray = glm::normalize(t.forward() + t.up() * (ndcY * tanHalf) +
                                        t.right() * (across * tanHalf * std::min(aspect, 1.0f)));
        ParticleBursts::Emit(kColours[shell++ % 3], t.position() + ray * kShellDistance,
                             kShellSeconds, delay);
    }
}

bool WorldFeel::FlashAllowed() {
    return !GameCamera::ReduceMotion();
}

}  // namespace cf
