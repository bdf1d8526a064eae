/*
 * Runs the duel between an enemy on the track and the player bot that touches it. The trigger
 * handler claims the duel through isFight, turns both bots to each other and starts PunchAnim,
 * which lifts them and then compares mergeLevel. The loser goes limp and is pushed away, and the
 * crowd list is updated to match; a tie fells both.
 */
#include "bots/EnemyBot.h"

#include "bots/PlayerBot.h"
#include "core/GameManager.h"
#include "platform/ComponentRegistry.h"
#include "platform/physics/Collider.h"
#include "presentation/AudioManager.h"
#include "presentation/GameCamera.h"
#include "presentation/HapticManager.h"
#include "runner/BotsController.h"

namespace cf {

namespace {
const Vec3 kRise(0, EnemyBot::kDuelRise, 0);
constexpr float kRiseSeconds = 0.4f;

BotsController* Crowd() {
    GameManager* gm = GameManager::Instance();
    return gm ? gm->_BotsController.get() : nullptr;
}

void SetColliderEnabled(Bot& bot, bool value) {
    if (auto* c = bot.gameObject().GetComponent<Collider>())
        c->SetEnabled(value);
}
}  // namespace

void EnemyBot::OnTriggerEnter(Collider& other) {
    if (!isBotRunner || isFight)
        return;
    auto* target = other.gameObject().GetComponent<PlayerBot>();
    if (!target)
        return;
    // Set before anything else, so another player bot touching this enemy is turned away by the
    // guard above.
    isFight = true;
    SetColliderEnabled(*target, false);
    SetColliderEnabled(*this, false);
    PlayAnimation("Fight");
    target->PlayAnimation("Fight");
    ActiveRotateToTarget(target->transform().position());
    target->ActiveRotateToTarget(transform().position());
    StartCoroutine(PunchAnim(target));
}

Routine EnemyBot::PunchAnim(PlayerBot* targetBot) {
    const Ref<PlayerBot> target(targetBot);
    if (GameCamera* cam = GameCamera::Instance())
        cam->FrameDuel((transform().position() + target->transform().position()) * 0.5f + kRise);
    // The player bot's rise is started but not awaited; only the enemy's own is. Both take
    // kRiseSeconds, so they go up together.
    target->MoveToTarget(target->transform().position() + kRise, false, true, kRiseSeconds);
    co_await StartCoroutine(
        MoveAnimation(transform().position() + kRise, false, true, kRiseSeconds));
    // A player bot removed meanwhile leaves nothing to decide.
    if (!target)
        co_return;

    AudioManager::Moment(AudioManager::Hit);
    // Slot 0 of this enemy's materials marks whichever side loses, the player bot included.
    const Material m = GetMaterial(0);
    BotsController* crowd = Crowd();
    // With levels 5 against 3 the player bot wins, and only then is its collider switched back on
    // so it can meet further triggers.
    if (target->mergeLevel > mergeLevel) {
        HapticManager::HapticLight();
        EnableRagdoll();
        PushBot(target->transform().forward());
        if (crowd)
            crowd->AddBotToList(target.get());
        SetColliderEnabled(*target, true);
        target->PlayAnimation("Run");
        target->SpawnFxPushBotRunner();
        ChangeMaterials(m);
    } else if (target->mergeLevel < mergeLevel) {
        HapticManager::HapticMedium();
        if (crowd)
            crowd->RemoveBotList(target.get());
        target->EnableRagdoll();
        target->PushBot(transform().forward());
        SpawnFxPushBotRunner();
        target->ChangeMaterials(m);
    } else {
        // On a tie, say 4 against 4, both fall, but only the player bot has a place in the crowd
        // list to give up.
        HapticManager::HapticLight();
        if (crowd)
            crowd->RemoveBotList(target.get());
        EnableRagdoll();
        PushBot(target->transform().forward());
        target->EnableRagdoll();
        target->PushBot(transform().forward());
        target->SpawnFxPushBotRunner();
        SpawnFxPushBotRunner();
        target->ChangeMaterials(m);
        ChangeMaterials(m);
    }
}

void EnemyBot::Describe(Fields<EnemyBot>& f) {
    f.Base<Bot>()
        .Field("isBotRunner", &EnemyBot::isBotRunner,
               "Follows the runner duel rules; the enemy grid turns it off.")
        .State("isFight", &EnemyBot::isFight, "Has started its one duel.");
}

}  // namespace cf
