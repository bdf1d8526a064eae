/*
 * Gives a fighter its timed moves and turns, ragdoll switching, hit feedback and battle behaviour,
 * mostly as coroutines that advance once a frame. ActiveMergeFight starts two of them side by
 * side: an attack loop chosen by typeBot, and a death watch. They share no direct signal: an
 * attacker calls TakeDamage on its target, that lowers the target's health bar, and the target's
 * own watch notices the empty bar. A dead bot leaves the grid lists and is destroyed, so the
 * references attackers hold turn empty and they choose again. Several actions can also be called
 * by name through the methods registered in the constructor.
 */
#include "bots/Bot.h"

#include <glm/geometric.hpp>

#include "bots/Arrow.h"
#include "core/GameManager.h"
#include "merge/GridSetting.h"
#include "merge/MergeSetting.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/Math3D.h"
#include "platform/MeshRenderer.h"
#include "platform/Random.h"
#include "platform/SkinnedMeshRenderer.h"
#include "platform/Template.h"
#include "platform/Time.h"
#include "presentation/AudioManager.h"
#include "presentation/WorldFeel.h"

namespace cf {

namespace {
constexpr float kTurnSeconds = 0.2f;
constexpr float kShakeSeconds = 0.2f;
constexpr float kShakeMagnitude = 0.2f;
constexpr float kFlashSeconds = 0.3f;
constexpr float kPushSpeed = 200;
constexpr float kBattleStartDelay = 0.2f;
constexpr float kMeleeReach = 3.5f;
constexpr float kMeleeInterval = 1.2f;
const Vec3 kLightningHeight(0, 10, 0);

// Accepts exactly "true" or "false"; for other text it returns false and leaves out as it was.
bool ParseBool(const std::string& text, bool& out) {
    if (text != "true" && text != "false")
        return false;
    out = text == "true";
    return true;
}

// Does not clamp t itself; the flash passes a value already limited to 0..1.
Color Lerp(const Color& a, const Color& b, float t) {
    return Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
                 a.a + (b.a - a.a) * t};
}
}  // namespace

Bot::Bot() {
    RegisterMethod("PlayAnimation", [this](const std::string& name) {
        PlayAnimation(name);
        return true;
    });
    RegisterMethod("EnableRagdoll", [this] { EnableRagdoll(); });
    RegisterMethod("DisableRagdoll", [this] { DisableRagdoll(); });
    RegisterMethod("SpawnFxPushBotRunner", [this] { SpawnFxPushBotRunner(); });
    RegisterMethod("ShakerBot", [this] { ShakerBot(); });
    RegisterMethod("LightingBotColor", [this] { LightingBotColor(); });
    RegisterMethod("ActiveNumLvlHealthBar", [this] { ActiveNumLvlHealthBar(); });
    RegisterMethod("ActiveFillHealthBar", [this] { ActiveFillHealthBar(); });
    // Wraps a bool member function as a text handler. Text that does not parse makes the handler
    // return false without calling the function.
    const auto withBool = [this](void (Bot::*op)(bool)) {
        return [this, op](const std::string& text) {
            bool value = false;
            if (!ParseBool(text, value))
                return false;
            (this->*op)(value);
            return true;
        };
    };
    RegisterMethod("ActiveNavAgent", withBool(&Bot::ActiveNavAgent));
    RegisterMethod("ActiveRigBuilder", withBool(&Bot::ActiveRigBuilder));
    RegisterMethod("ActiveHealthBar", withBool(&Bot::ActiveHealthBar));
}

void Bot::Start() {
    _animator = gameObject().GetComponent<Animator>();
    navAgent = gameObject().GetComponent<NavMeshAgent>();
    // Levels count from 0 in the data, so the bar is given one more: level 0 is passed as 1.
    if (healthBar)
        healthBar->SetHealth(countHealth, mergeLevel + 1, typeBot);
    // The ragdoll bodies start kinematic and without collisions, leaving the pose to the animator
    // until EnableRagdoll.
    DisableRagdoll();
    ActiveRigBuilder(false);
}

// Before Start has run the cached reference is still empty, so the component is looked up directly
// and a newly spawned bot can already play an animation. Once started, an empty cache is taken as
// having no animator, and PlayAnimation then does nothing.
Animator* Bot::OwnAnimator() const {
    if (_animator)
        return _animator.get();
    return started() ? nullptr : gameObject().GetComponent<Animator>();
}

void Bot::PlayAnimation(const std::string& animation) {
    if (Animator* a = OwnAnimator())
        a->SetTrigger(animation);
}

// An index outside the list gives a default material instead of failing, so CheckIsDie can ask for
// element 0 even when the list is empty.
Material Bot::GetMaterial(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= botsMaterial.size())
        return Material{};
    return botsMaterial[static_cast<size_t>(index)];
}

void Bot::ChangeMaterials(const Material& material) {
    for (const auto& part : partBody) {
        if (!part)
            continue;
        if (auto* mesh = part->GetComponent<MeshRenderer>()) {
            // The slot list is read first to keep its length: a mesh with three slots gets the
            // same material three times.
            std::vector<Material> slots = mesh->materials();
            for (auto& slot : slots)
                slot = material;
            mesh->SetMaterials(slots);
        }
        if (auto* skinned = part->GetComponent<SkinnedMeshRenderer>())
            skinned->SetMaterial(material);
    }
}

// The previous move is stopped first; two running at once would both write the position each
// frame.
void Bot::MoveToTarget(const Vec3& position, bool moveIsLocalPos, bool isRun, float speed) {
    if (moveToTargetCoroutine)
        StopCoroutine(moveToTargetCoroutine);
    moveToTargetCoroutine = StartCoroutine(MoveAnimation(position, moveIsLocalPos, isRun, speed));
}

Routine Bot::MoveAnimation(Vec3 position, bool moveIsLocalPos, bool isRun, float speed) {
    // Another behaviour may own this routine and outlive this bot.
    const Ref<Bot> self(this);
    // Despite its name, speed is a duration in seconds, and 0 selects the default in moveToTarget.
    // A larger value makes the bot slower.
    const float duration = speed != 0 ? speed : moveToTarget;
    const Vec3 start = moveIsLocalPos ? transform().localPosition() : transform().position();
    float t = 0;
    while (t < duration) {
        t += Time::deltaTime();
        // The clamp makes the last step land exactly on the goal: with a duration of 0.5 and t at
        // 0.52 the factor is 1, not 1.04.
        const Vec3 p = start + (position - start) * math::Clamp01(t / duration);
        if (moveIsLocalPos)
            transform().SetLocalPosition(p);
        else
            transform().SetPosition(p);
        co_await NextFrame{};
        // The bot may have been destroyed while the routine was suspended, so self is tested
        // before the next use of a member.
        if (!self)
            co_return;
    }
    // A running move leaves the animation alone, so moves can follow one another without a flicker
    // of Idle.
    if (!isRun)
        PlayAnimation("Idle");
}

void Bot::ActiveRotateToTarget(const Vec3& position) {
    if (rotationToTargetCoroutine)
        StopCoroutine(rotationToTargetCoroutine);
    rotationToTargetCoroutine = StartCoroutine(RotateToTarget(position));
}

Routine Bot::RotateToTarget(Vec3 position) {
    const Ref<Bot> self(this);
    const Vec3 here = transform().position();
    // The height difference is dropped, so the bot turns about the vertical and does not tilt. The
    // goal is fixed here: a target that moves during the turn is not followed.
    const Quat goal = math::LookRotation(Vec3(position.x - here.x, 0, position.z - here.z));
    const Quat from = transform().rotation();
    float t = 0;
    while (t < kTurnSeconds) {
        t += Time::deltaTime();
        transform().SetRotation(math::Nlerp(from, goal, math::Clamp01(t / kTurnSeconds)));
        co_await NextFrame{};
        if (!self)
            co_return;
    }
}

// The animator is switched off before the bodies are released, because both would otherwise drive
// the same limbs.
void Bot::EnableRagdoll() {
    if (Animator* a = OwnAnimator())
        a->SetEnabled(false);
    for (const auto& body : rbParts) {
        if (!body)
            continue;
        body->detectCollisions = true;
        body->isKinematic = false;
    }
}

// Freezes the bodies but does not switch the animator back on; after EnableRagdoll that takes a
// separate step.
void Bot::DisableRagdoll() {
    for (const auto& body : rbParts) {
        if (!body)
            continue;
        body->detectCollisions = false;
        body->isKinematic = true;
    }
}

void Bot::PushBot(const Vec3& direction) {
    if (rbParts.empty() || !rbParts.front())
        return;
    // The direction is not normalised, so its length scales the push: a vector of length 0.5 gives
    // a speed of 100. Only the first body is pushed.
    rbParts.front()->SetVelocity(direction * kPushSpeed);
}

void Bot::SpawnFxPushBotRunner() {
    if (!fxPushRunner)
        return;
    GameObject* fx = Engine::Current().scene.Spawn(*fxPushRunner.get());
    if (!fx)
        return;
    fx->transform().SetParent(&transform(), true);
    // Set after parenting so that the offset counts in the bot's own frame: one unit up and half a
    // unit forward.
    fx->transform().SetLocalPosition(Vec3(0, 1, 0.5f));
}

void Bot::ShakerBot() {
    if (shakerBotCoroutine)
        StopCoroutine(shakerBotCoroutine);
    // A shake brings the colour flash with it, but they are separate coroutines, and
    // LightingBotColor can also run alone.
    LightingBotColor();
    shakerBotCoroutine = StartCoroutine(ShakerBotAnimation());
}

Routine Bot::ShakerBotAnimation() {
    float elapsed = 0;
    while (elapsed < kShakeSeconds) {
        const float r1 = Random::Range(-0.5f, 0.5f);
        const float r2 = Random::Range(-0.5f, 0.5f);
        // Each offset is taken from the origin, not added to the last, so the object cannot drift.
        // It stays within 0.1 on x and z, half of the magnitude.
        if (ShakerObject)
            ShakerObject->transform().SetLocalPosition(
                Vec3(r1 * kShakeMagnitude, 0, r2 * kShakeMagnitude));
        elapsed += Time::deltaTime();
        co_await NextFrame{};
    }
    // The rest position is the origin, whatever it was before.
    if (ShakerObject)
        ShakerObject->transform().SetLocalPosition(Vec3(0));
}

void Bot::LightingBotColor() {
    // A new hit restarts the flash instead of running a second one that would write the same
    // colour.
    if (lightingBotCoroutine)
        StopCoroutine(lightingBotCoroutine);
    lightingBotCoroutine = StartCoroutine(LightingBotAnimation());
}

Routine Bot::LightingBotAnimation() {
    if (!WorldFeel::FlashAllowed())
        co_return;
    // Held as a local reference so the loop can tell after each frame whether the renderer still
    // exists.
    Ref<SkinnedMeshRenderer> skin;
    if (!partBody.empty() && partBody.front())
        skin = partBody.front()->GetComponent<SkinnedMeshRenderer>();
    if (!skin)
        co_return;
    // Towards opaque red, then back to opaque white from wherever the colour stands.
    const Color ends[2] = {Color{1, 0, 0, 1}, Color{1, 1, 1, 1}};
    for (const Color& end : ends) {
        // Read afresh for each of the two legs, so a flash restarted halfway goes on from the
        // present colour without a jump. An undisturbed flash takes about 0.6 seconds.
        const Color start = skin->material().color;
        float t = 0;
        while (t < kFlashSeconds) {
            t += Time::deltaTime();
            skin->SetColor(Lerp(start, end, math::Clamp01(t / kFlashSeconds)));
            co_await NextFrame{};
            if (!skin)
                co_return;
        }
    }
}

// Start fills navAgent; while it is absent the call does nothing.
void Bot::ActiveNavAgent(bool value) {
    if (navAgent)
        navAgent->SetEnabled(value);
}

void Bot::ActiveRigBuilder(bool value) {
    if (rigbuilder)
        rigbuilder->SetEnabled(value);
}

void Bot::ActiveHealthBar(bool value) {
    if (healthBar)
        healthBar->gameObject().SetActive(value);
}

void Bot::ActiveNumLvlHealthBar() {
    if (healthBar)
        healthBar->ActiveNumLvlBot();
}

void Bot::ActiveFillHealthBar() {
    if (healthBar)
        healthBar->ActiveFill();
}

// Returns the nearest living entry by straight-line distance, or null when there is none. Of two
// equally near, the earlier in the list wins.
Bot* Bot::GetNewBot(const std::vector<Ref<Bot>>& bot) const {
    // Absent entries are passed over: a dead entry must not hide the living ones.
    const Vec3 here = transform().position();
    Bot* best = nullptr;
    float bestDistance = 0;
    for (const auto& entry : bot) {
        if (!entry)
            continue;
        const float d = glm::length(entry->transform().position() - here);
        if (!best || d < bestDistance) {
            best = entry.get();
            bestDistance = d;
        }
    }
    return best;
}

// Guards a borrowed list. The owned flag tells "no owner was named", where the list is used as it
// is, from "the owner has gone", where the pointer may dangle and an empty list is returned
// instead.
const std::vector<Ref<Bot>>& Bot::OpponentList::get() const {
    static const std::vector<Ref<Bot>> none;
    if (!list || (owned && !owner))
        return none;
    return *list;
}

// Puts the bot into battle. The list is kept by address, not copied, so later removals are seen by
// the running routines. The caller must therefore keep the vector alive, or name the component
// that holds it as listOwner.
void Bot::ActiveMergeFight(const std::vector<Ref<Bot>>& bots, Ref<Component> listOwner) {
    // Out from under the cell to the grid's parent: the grids are hidden right after. A bot that
    // stands elsewhere is never lifted to the scene root, where it would outlive its level.
    Transform* cell = transform().parent();
    Transform* grid = cell ? cell->parent() : nullptr;
    if (Transform* arena = grid ? grid->parent() : nullptr)
        transform().SetParent(arena, true);
    ActiveHealthBar(true);
    if (healthBar)
        healthBar->ActiveFill();
    ActiveNavAgent(true);
    // The death watch is started whatever the bot's type, so a bot that gets no attack loop can
    // still die.
    mergeCheckDieCoroutine = StartCoroutine(CheckIsDie());
    OpponentList opponents{&bots, listOwner, static_cast<bool>(listOwner)};
    if (typeBot == TypeBot::Fight)
        mergeFightCoroutine = StartCoroutine(FightMergeActions(opponents));
    else if (typeBot == TypeBot::Shoot)
        mergeFightCoroutine = StartCoroutine(ShootMergeActions(opponents));
}

void Bot::StopFightMerge() {
    ActiveNavAgent(false);
    if (mergeCheckDieCoroutine)
        StopCoroutine(mergeCheckDieCoroutine);
    if (mergeFightCoroutine)
        StopCoroutine(mergeFightCoroutine);
    // Goes beyond the two battle routines: timed moves, turns, shakes and flashes started on this
    // bot end too.
    StopAllCoroutines();
}

// Only lowers the bar and never kills directly. Death follows when CheckIsDie next looks at the
// bar, so several hits can land before it. Sound and hit effect play even without a bar.
void Bot::TakeDamage(int countDamage) {
    AudioManager::Moment(AudioManager::Hit);
    WorldFeel::BattleHit(transform().position(), countDamage);
    if (healthBar)
        healthBar->Damage(countDamage);
}

void Bot::PlayGunFx() {
    if (!fxGunShoot)
        return;
    for (ParticleSystem* p : fxGunShoot->gameObject().GetComponentsInChildren<ParticleSystem>())
        p->Play();
}

void Bot::SpawnThorMjolnirFx(const Vec3& position) {
    if (!fxThorMjolnirPrefab)
        return;
    // Keeps the template's own rotation and places the strike beside the bot, under the same
    // parent, so it does not move with the bot.
    const Template& t = *fxThorMjolnirPrefab.get();
    Engine::Current().scene.Spawn(t, position, math::Euler(t.root().rotation),
                                  transform().parent());
}

// Melee loop, which has no end of its own and runs until StopFightMerge. It chases one target
// until that is gone and does not switch to a nearer one on the way.
Routine Bot::FightMergeActions(OpponentList bots) {
    co_await WaitSeconds{kBattleStartDelay};
    Ref<Bot> target(GetNewBot(bots.get()));
    for (;;) {
        // Reached when the target has died or none was found; it searches again once a frame, so
        // an empty list costs a wait and does not end the routine.
        if (!target) {
            target = Ref<Bot>(GetNewBot(bots.get()));
            co_await NextFrame{};
            continue;
        }
        const float distance = glm::length(transform().position() - target->transform().position());
        if (distance <= kMeleeReach) {
            // Speed 0 holds the bot in place while the agent stays enabled; the chase branch below
            // restores moveSpeed.
            if (navAgent)
                navAgent->speed = 0;
            // Cleared so that the next chase fires Run again.
            isRunAnim = false;
            PlayAnimation("Fight");
            // Damage lands as the animation is triggered, not at a point within it. The next blow
            // comes after 1.2 seconds plus a frame, if the target still exists and is within 3.5
            // units.
            target->TakeDamage(forceDamage);
            co_await WaitSeconds{kMeleeInterval};
            co_await NextFrame{};
            continue;
        }
        if (navAgent)
            navAgent->speed = moveSpeed;
        // Fires the trigger once per chase; firing it every frame would keep asking for the same
        // animation.
        if (!isRunAnim) {
            isRunAnim = true;
            PlayAnimation("Run");
        }
        if (navAgent && navAgent->isActiveAndEnabled())
            navAgent->SetDestination(target->transform().position());
        co_await NextFrame{};
    }
}

// Ranged loop. It has no range test: the bot stands still and attacks its target at any distance
// until the target is gone or StopFightMerge is called.
Routine Bot::ShootMergeActions(OpponentList bots) {
    co_await WaitSeconds{kBattleStartDelay};
    Ref<Bot> target(GetNewBot(bots.get()));
    for (;;) {
        if (!target) {
            target = Ref<Bot>(GetNewBot(bots.get()));
            co_await NextFrame{};
            continue;
        }
        PlayAnimation("Fight");
        if (navAgent)
            navAgent->speed = 0;
        // The position is taken once per shot, and both the turn and the lightning use it.
        const Vec3 aim = target->transform().position();
        ActiveRotateToTarget(aim);
        if (rankBot == RankBot::Thor) {
            // A Thor bot needs no projectile: the strike appears 10 units above the target and the
            // damage is dealt at once, even without the effect template.
            SpawnThorMjolnirFx(aim + kLightningHeight);
            target->TakeDamage(forceDamage);
        } else {
            PlayGunFx();
            // For other ranks the arrow alone carries the damage, so without a template there is
            // just the animation and the muzzle flash.
            if (arrowPrefab) {
                const Vec3 from = positionSpawnArrow ? positionSpawnArrow->transform().position()
                                                     : transform().position();
                // The arrow goes two levels up from the bot, not under it, so the shooter's
                // movement does not carry it along.
                Transform* parent = transform().parent();
                GameObject* copy =
                    Engine::Current().scene.Spawn(*arrowPrefab.get(), from, transform().rotation(),
                                                  parent ? parent->parent() : nullptr);
                if (Arrow* arrow = copy ? copy->GetComponent<Arrow>() : nullptr) {
                    AudioManager::Moment(AudioManager::ArrowShot);
                    // The damage is set before the arrow is sent off, so it is in place when the
                    // flight begins.
                    arrow->SetDamage(forceDamage);
                    arrow->ActiveArrow(target.get());
                }
            }
        }
        // The target may die during this wait, which is why the loop tests it again at the top
        // before using it.
        co_await WaitSeconds{delayShoot};
        co_await NextFrame{};
    }
}

// Polls the bar once a frame. A bot without a health bar never leaves the loop and so cannot die
// this way.
Routine Bot::CheckIsDie() {
    while (!healthBar || healthBar->currentFill > 0)
        co_await NextFrame{};
    // Asks both grids to drop the bot, because the routine does not work out which side it fights
    // on. This comes first, so opponents choosing a target no longer find it in the lists.
    if (GameManager* gm = GameManager::Instance(); gm && gm->MergeSetting) {
        if (GridSetting* enemies = gm->MergeSetting->EnemyGridSetting.get())
            enemies->RemoveBotList(this);
        if (GridSetting* players = gm->MergeSetting->PlayerGridSetting.get())
            players->RemoveBotList(this);
    }
    PlayAnimation("Death");
    AudioManager::Moment(AudioManager::Death);
    WorldFeel::Kill(transform().position());
    ActiveHealthBar(false);
    ActiveNavAgent(false);
    ChangeMaterials(GetMaterial(0));
    // Ends the attack loop, so a dead bot deals no further blows. All that needs the bot's
    // transform or parts has to happen before Destroy below.
    StopFightMerge();
    StopAllCoroutines();
    // The figure stays in its death pose; every reference to the bot now reads absent.
    Engine::Current().scene.Destroy(this);
}

// Ties each member to its name in the data and its description. State marks what the code fills in
// while running, such as found components and coroutine handles; Field marks what is configured.
// Required applies to the entry just before it, so a new entry must not be put between the two.
void Bot::Describe(Fields<Bot>& f) {
    f.Field("NameBot", &Bot::NameBot, "Key of the bot's kind in the bot catalogue.")
        .Field("typeBot", &Bot::typeBot, "Melee (Fight) or ranged (Shoot).")
        .Field("rankBot", &Bot::rankBot, "Rank; Thor strikes with lightning.")
        .State("navAgent", &Bot::navAgent, "The navigation agent on the bot's own object.")
        .Field("healthBar", &Bot::healthBar, "The bot's floating bar, which holds its health.")
        .Required()
        .Field("countHealth", &Bot::countHealth, "Starting health points.")
        .Field("mergeLevel", &Bot::mergeLevel, "Merge level, counted from 0.")
        .Field("forceDamage", &Bot::forceDamage, "Damage per hit, strike or arrow.")
        .Field("moveSpeed", &Bot::moveSpeed, "Navigation speed while chasing in battle.")
        .Field("moveToTarget", &Bot::moveToTarget, "Default duration in seconds of a timed move.")
        .Field("positionSpawnArrow", &Bot::positionSpawnArrow, "Muzzle point where arrows spawn.")
        .Field("delayShoot", &Bot::delayShoot, "Seconds between two shots.")
        .Field("arrowPrefab", &Bot::arrowPrefab, "Arrow template of a ranged bot.")
        .State("_animator", &Bot::_animator, "The animator on the bot's own object.")
        .Field("partBody", &Bot::partBody,
               "Body parts that take material swaps; element 0 carries a SkinnedMeshRenderer.")
        .Required()
        .Field("botsMaterial", &Bot::botsMaterial,
               "The bot's materials; element 0 is worn when it dies or is knocked out.")
        .Required()
        .Field("rbParts", &Bot::rbParts, "Ragdoll bodies; element 0 receives the knock-back push.")
        .Required()
        .Field("fxPushRunner", &Bot::fxPushRunner, "Punch effect spawned on a duel winner.")
        .Field("fxGunShoot", &Bot::fxGunShoot, "Muzzle flash of a ranged bot; may be absent.")
        .Field("fxThorMjolnirPrefab", &Bot::fxThorMjolnirPrefab,
               "Lightning strike effect of a Thor bot; may be absent.")
        .Field("ShakerObject", &Bot::ShakerObject, "Child whose local position the shake jitters.")
        .Required()
        .Field("rigbuilder", &Bot::rigbuilder, "Rig for a carried bot's hand; may be absent.")
        .Field("handController", &Bot::handController, "Hand target of the rig.")
        .Field("GymPushPosition", &Bot::GymPushPosition,
               "Mount point where a station puts its prop on the bot.")
        .State("moveToTargetCoroutine", &Bot::moveToTargetCoroutine,
               "The timed move started through MoveToTarget.")
        .State("rotationToTargetCoroutine", &Bot::rotationToTargetCoroutine, "The timed turn.")
        .State("mergeFightCoroutine", &Bot::mergeFightCoroutine,
               "The battle fight or shoot routine.")
        .State("mergeCheckDieCoroutine", &Bot::mergeCheckDieCoroutine, "The battle death watch.")
        .State("isRunAnim", &Bot::isRunAnim, "Run has been fired during the current chase.")
        .State("shakerBotCoroutine", &Bot::shakerBotCoroutine, "The running shake.")
        .State("lightingBotCoroutine", &Bot::lightingBotCoroutine, "The running red flash.");
}

}  // namespace cf
