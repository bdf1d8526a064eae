/*
 * Drives the park avatar from the battle's end to free walking. One long routine takes a won bot
 * through a walk, a cheer, the camera's turn to the park and a second walk, then starts an endless
 * joystick loop. The list of carried bots is shared throughout: its last entry gets the raised
 * hand, animation triggers go to the whole list, and stations take or merge bots out of it. Once
 * the camera follows the avatar, the per-frame update fits offset and pitch to the screen's shape
 * and shifts the view sideways to keep the pay pads visible.
 */
#include "idle/Caesar.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "core/GameCore.h"
#include "core/GameManager.h"
#include "core/GameUI.h"
#include "idle/ActionBot.h"
#include "idle/IdleSetting.h"
#include "merge/MergeSetting.h"
#include "platform/Camera.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/Json.h"
#include "platform/Math3D.h"
#include "platform/Screen.h"
#include "platform/Text.h"
#include "platform/Time.h"
#include "platform/physics/Collider.h"
#include "presentation/GameCamera.h"

namespace cf {

namespace {
constexpr float kTurnSeconds = 0.55f;
constexpr float kDegToRad = 0.017453292f;
constexpr float kStandPause = 0.7f;
constexpr float kCheerSeconds = 2;
// Longer than the 0.5 s camera turn that starts at the same moment, so the turn is over before the
// avatar sets off.
constexpr float kCameraSettle = 1;
constexpr float kCameraTurnSeconds = 0.5f;
constexpr float kCoinFxPeriod = 0.7f;
const Vec3 kCameraOffset(0, 25, -18);
const Vec3 kCameraEuler(50, 0, 0);

// Width over height, or 0 without an engine or a screen height. Callers have to cope with the 0:
// BackOff treats it like a wide screen and FramingShift raises it to 0.1.
float ScreenAspect() {
    if (!Engine::HasCurrent())
        return 0;
    const int h = Screen::Height();
    return h > 0 ? static_cast<float>(Screen::Width()) / static_cast<float>(h) : 0;
}

// current turned towards target by at most maxRadians, its length kept.
Vec3 RotateTowards(const Vec3& current, const Vec3& target, float maxRadians) {
    const float length = glm::length(current);
    const float targetLength = glm::length(target);
    // A zero target, such as a centred joystick, has no direction; returning current keeps the old
    // facing instead of dividing by zero.
    if (length < 1e-6f || targetLength < 1e-6f)
        return current;
    const Vec3 from = current / length;
    const Vec3 to = target / targetLength;
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN,
    // hence the clamp. For directions 90 degrees apart (1.57 radians), a limit of 0.5 turns by
    // 0.5, while a limit of 2 lands on the target.
    const float angle = std::acos(std::clamp(glm::dot(from, to), -1.0f, 1.0f));
    if (angle <= maxRadians)
        return to * length;
    Vec3 axis = glm::cross(from, to);
    if (glm::length(axis) < 1e-6f)
        axis = Vec3(0, 1, 0);  // opposite directions: turn about the vertical
    axis = glm::normalize(axis);
    const Quat q = glm::angleAxis(maxRadians, axis);
    return q * from * length;
}
}  // namespace

Caesar::Caesar() {
    RegisterMethod("StopIdle", [this] { StopIdle(); });
    RegisterMethod("ActiveMovingJoystick", [this] { ActiveMovingJoystick(); });
    RegisterMethod("ActiveCoinFx", [this] { ActiveCoinFx(); });
    RegisterMethod("StopCoinFx", [this] { StopCoinFx(); });
}

// Returns at once; the sequence runs on as a routine for several seconds, and StopIdle ends it
// early along with the others.
void Caesar::TakeBotResurs(PlayerBot* botResurs) {
    StartCoroutine(ActionsCaesar(botResurs));
}

// Pops from the back, dropping references whose bot is gone, until a live one turns up; null means
// there was none. The bot is still parented to the avatar, so the caller has to place it, and the
// remaining bots keep their spiral places.
PlayerBot* Caesar::GetBotInCaesar() {
    while (!botsResource.empty()) {
        Ref<PlayerBot> last = botsResource.back();
        botsResource.pop_back();
        if (last)
            return last.get();
    }
    return nullptr;
}

// Bots match by NameBot, not by identity, so two separate bots of one catalogue name count as a
// pair.
bool Caesar::GetHasBotResource(const PlayerBot& checkPlayerBot) const {
    return std::any_of(botsResource.begin(), botsResource.end(), [&](const Ref<PlayerBot>& b) {
        return b && b->NameBot == checkPlayerBot.NameBot;
    });
}

// The carried match is looked up before the catalogue is asked, so nothing is spawned without a
// bot to use up. The carried bot is destroyed only once the new one has proved usable, so a null
// result leaves the list as it was.
PlayerBot* Caesar::GetNewBotResourceToMerge(const PlayerBot& checkPlayerBot) {
    const auto match = std::find_if(
        botsResource.begin(), botsResource.end(),
        [&](const Ref<PlayerBot>& b) { return b && b->NameBot == checkPlayerBot.NameBot; });
    if (match == botsResource.end())
        return nullptr;
    GameManager* gm = GameManager::Instance();
    Bot* next = gm ? gm->GetNewBotToMergeIdle(checkPlayerBot) : nullptr;
    auto* player = dynamic_cast<PlayerBot*>(next);
    if (!next)
        return nullptr;
    // A catalogue bot that cannot stand on a station is no merge: spawned at the scene root it
    // would outlive every level. The carried bot stays as it was.
    if (!player) {
        Engine::Current().scene.Destroy(&next->gameObject());
        return nullptr;
    }
    // Destroy reads the bot through the list entry, so the erase has to come second.
    Engine::Current().scene.Destroy(&(*match)->gameObject());
    botsResource.erase(match);
    return player;
}

// Each call starts another endless MoveIdleBot loop, so call it once per arrival; two loops would
// move the avatar twice a frame. The agent is enabled here, after the scripted walks, because
// those write the position directly.
void Caesar::ActiveMovingJoystick() {
    if (GameManager* gm = GameManager::Instance(); gm && gm->IdleSetting)
        gm->IdleSetting->ActiveIdlePart();
    if (navMeshAgent)
        navMeshAgent->SetEnabled(true);
    StartCoroutine(MoveIdleBot());
}

// The handle doubles as the flag that the effect is on, so repeated calls do not stack loops.
// StopCoinFx has to clear it, or the next start would be refused.
void Caesar::ActiveCoinFx() {
    if (playParticle)
        return;
    playParticle = StartCoroutine(PlayParicle());
}

void Caesar::StopCoinFx() {
    if (!playParticle)
        return;
    StopCoroutine(playParticle);
    playParticle = RoutineHandle();
}

// Ends the joystick loop and a half-finished ActionsCaesar too, so walking resumes only after a
// new ActiveMovingJoystick.
void Caesar::StopIdle() {
    StopAllCoroutines();
    // The handles name routines that no longer run.
    playParticle = RoutineHandle();
}

void Caesar::SetPlayerBots(const std::vector<CaesarComponent>& bots) {
    GameManager* gm = GameManager::Instance();
    if (!gm)
        return;
    for (const CaesarComponent& record : bots) {
        auto* bot = dynamic_cast<PlayerBot*>(gm->GetSpawnBot(record.nameBot));
        if (!bot)
            continue;
        bot->StopDetect();
        bot->gameObject().tag = "BotPlayer";
        // The bot joins the list before it is placed, because the layout walks the list and would
        // otherwise miss it.
        botsResource.emplace_back(bot);
        SetBotOnPosition(bot);
    }
}

// Oldest first, the order in which SetPlayerBots rebuilds the list. Dead references are left out,
// so later bots can move up a spiral place after a reload.
std::vector<CaesarComponent> Caesar::GetAllPlayerBots() const {
    std::vector<CaesarComponent> out;
    for (const auto& b : botsResource)
        if (b)
            out.push_back(CaesarComponent{b->NameBot});
    return out;
}

void Caesar::OnTriggerEnter(Collider& other) {
    if (other.gameObject().tag != "Finish")
        return;
    ActiveRunAnimation(false);
    if (GameCore* core = GameCore::Instance())
        core->GameOver(false);
}

Routine Caesar::ActionsCaesar(PlayerBot* botResurs) {
    // Kept as a Ref because the bot may be destroyed while the routine is suspended; it is tested
    // again before it joins the list.
    const Ref<PlayerBot> bot(botResurs);
    GameManager* gm = GameManager::Instance();
    MergeSetting* board = gm ? gm->MergeSetting.get() : nullptr;
    ActiveRunAnimation(true);
    // Started without waiting, so the avatar turns while the walk below is already under way.
    if (bot)
        RotateToTarget(bot->transform().position());
    if (board && board->CaesarStayPosition) {
        co_await StartCoroutine(MoveToTarget(board->CaesarStayPosition->transform().position()));
        // The board belongs to the same level copy; it may be gone only with this avatar.
        if (board->CaesarStayPosition)
            transform().SetRotation(board->CaesarStayPosition->transform().rotation());
    }
    ActiveRunAnimation(false);
    co_await WaitSeconds{kStandPause};

    // Added only after the walk, so the run and idle triggers above do not reach the new bot. From
    // here on it is the back of the list, the one that cheers and guides the hand.
    if (bot)
        botsResource.push_back(bot);
    if (!botsResource.empty())
        ActiveHandAnimation();
    if (_animator)
        _animator->SetTrigger("Victory");
    if (!botsResource.empty() && botsResource.back())
        botsResource.back()->PlayAnimation("Victory");
    co_await WaitSeconds{kCheerSeconds};

    if (!botsResource.empty())
        StopHandAnimation();
    if (GameUI* ui = GameUI::Instance())
        ui->ActiveLvlBar(false);
    GameCamera* cam = GameCamera::Instance();
    if (cam)
        cam->StopAllAction();
    // Parents the bot to the avatar before the second walk, so that it is carried along.
    if (!botsResource.empty() && botsResource.back())
        SetBotOnPosition(botsResource.back().get());
    if (cam) {
        // Pitch and offset both derive from the screen's aspect and belong together; Update
        // maintains them once the camera follows the avatar.
        cam->SmoothRotation(math::Euler(CameraPitchFor(ScreenAspect()), 0, 0), kCameraTurnSeconds);
        cam->CamMoveOffset(&gameObject(), CameraOffsetFor(ScreenAspect()));
    }
    co_await WaitSeconds{kCameraSettle};

    if (gm && gm->IdleSetting)
        for (const auto& station : gm->IdleSetting->countActions)
            if (station)
                station->ArrowTutorial(true);
    ActiveRunAnimation(true);
    if (startPosition) {
        RotateToTarget(startPosition->transform().position());
        co_await StartCoroutine(MoveToTarget(startPosition->transform().position()));
    }
    ActiveMovingJoystick();
    // Set after the walk, so that Update traces the pads as seen from where the avatar came to
    // rest.
    parkViewDue_ = true;
    ActiveRunAnimation(false);
    if (gm && gm->MergeSetting)
        gm->MergeSetting->gameObject().SetActive(false);
}

// Stopping first leaves no second raise running; the new routine then switches the rig on again.
void Caesar::ActiveHandAnimation() {
    StopHandAnimation();
    HandUpBotResourceCoroutine = StartCoroutine(HandUpAnimation());
}

// Switches the rig off on whichever bot is last now, so call it before the list changes, or the
// raised bot keeps its rig on.
void Caesar::StopHandAnimation() {
    if (!botsResource.empty() && botsResource.back())
        botsResource.back()->ActiveRigBuilder(false);
    if (HandUpBotResourceCoroutine)
        StopCoroutine(HandUpBotResourceCoroutine);
}

// Holds on to the bot it began with, so one added later does not take over the hand. The loop has
// no end of its own and runs until it is stopped from outside.
Routine Caesar::HandUpAnimation() {
    const Ref<PlayerBot> bot = botsResource.empty() ? Ref<PlayerBot>() : botsResource.back();
    if (bot)
        bot->ActiveRigBuilder(true);
    for (;;) {
        if (bot && bot->handController && rightHand)
            bot->handController->transform().SetPosition(rightHand->transform().position());
        co_await NextFrame{};
    }
}

void Caesar::SetBotOnPosition(PlayerBot* bot) {
    if (!bot)
        return;
    bot->transform().SetParent(&transform(), true);
    UpdateBotResourcePositionsInCircle();
}

// Lays the bots out on a spiral: the angle grows by a fixed step and the radius with the square
// root of the index, which keeps the spacing roughly even. With the defaults, bot 0 sits at the
// centre, bot 1 at radius 0.6 and 137.5 degrees, bot 4 at radius 1.2 and 550 degrees, the same as
// 190. A dead reference leaves its place empty.
void Caesar::UpdateBotResourcePositionsInCircle() {
    const Vec3 c = centrePositionBotResource
                       ? centrePositionBotResource->transform().localPosition()
                       : Vec3(0);
    for (size_t i = 0; i < botsResource.size(); ++i) {
        PlayerBot* bot = botsResource[i].get();
        if (!bot)
            continue;
        const float a = degreeCircle * kDegToRad * static_cast<float>(i);
        const float r = distanceToBot * std::sqrt(static_cast<float>(i));
        bot->transform().SetLocalPosition(Vec3(c.x + r * std::cos(a), c.y, c.z + r * std::sin(a)));
        bot->transform().SetLocalRotation(math::Identity());
        bot->ActiveHealthBar(false);
    }
}

// A new turn replaces the running one, since two would write competing rotations in the same
// frame.
void Caesar::RotateToTarget(const Vec3& position) {
    if (rotationToTargetCoroutine)
        StopCoroutine(rotationToTargetCoroutine);
    rotationToTargetCoroutine = StartCoroutine(RotationToTarget(position));
}

// The goal is fixed from the position at the start, so walking during the turn does not change it.
// The height difference is dropped to keep the avatar upright.
Routine Caesar::RotationToTarget(Vec3 position) {
    const Vec3 here = transform().position();
    const Quat goal = math::LookRotation(Vec3(position.x - here.x, 0, position.z - here.z));
    const Quat from = transform().rotation();
    float t = 0;
    while (t < kTurnSeconds) {
        t += Time::deltaTime();
        transform().SetRotation(math::Nlerp(from, goal, math::Clamp01(t / kTurnSeconds)));
        co_await NextFrame{};
    }
}

// The time is fixed, not the pace: with the default 1 s, a walk of 10 units goes at 10 units a
// second. The clamp ends the last step on the target even when a frame overshoots. With a duration
// of 0 the loop is skipped and the avatar stays where it is.
Routine Caesar::MoveToTarget(Vec3 position) {
    const float d = speedMoveTarget;
    const Vec3 start = transform().position();
    float t = 0;
    while (t < d) {
        t += Time::deltaTime();
        transform().SetPosition(start + (position - start) * math::Clamp01(t / d));
        co_await NextFrame{};
    }
}

Routine Caesar::MoveIdleBot() {
    for (;;) {
        // Looked up anew each frame; without a manager, park or joystick the input reads as
        // centred and the avatar stands.
        GameManager* gm = GameManager::Instance();
        const Joystick* stick = gm && gm->IdleSetting ? gm->IdleSetting->joystick.get() : nullptr;
        const float h = stick ? stick->Horizontal() : 0;
        const float v = stick ? stick->Vertical() : 0;
        isMove = h != 0 || v != 0;
        ActiveRunAnimation(isMove);
        // The limit is per frame and not scaled by time. The default 5 exceeds pi, the largest
        // angle between two directions, so the avatar faces the stick at once; a value below pi
        // could spread a turn over several frames.
        const Vec3 facing = RotateTowards(transform().forward(), Vec3(h, 0, v), speedMoveIdle);
        transform().SetLocalRotation(math::LookRotation(facing));
        if (navMeshAgent)
            navMeshAgent->Move(Vec3(h, 0, v) * speedMoveIdle * Time::deltaTime());
        co_await NextFrame{};
    }
}

Routine Caesar::PlayParicle() {
    for (;;) {
        if (coinFx)
            for (ParticleSystem* p : coinFx->gameObject().GetComponentsInChildren<ParticleSystem>())
                p->Play();
        co_await WaitSeconds{kCoinFxPeriod};
    }
}

// A repeated true returns early, so Run is not triggered again while the avatar keeps moving;
// false goes through each time and sends Idle again. Carried bots get the same trigger, which
// keeps them in step with the avatar.
void Caesar::ActiveRunAnimation(bool value) {
    if (value) {
        if (isRunAnim)
            return;
        isRunAnim = true;
    } else {
        isRunAnim = false;
    }
    const char* trigger = value ? "Run" : "Idle";
    if (_animator)
        _animator->SetTrigger(trigger);
    for (const auto& b : botsResource)
        if (b)
            b->PlayAnimation(trigger);
}

namespace {
// How far back the park camera goes on a screen that shape: 1 from kParkAspect up.
float BackOff(float aspect) {
    // The negated test also catches NaN. Aspect 1.5 gives 1, 0.65 gives 2, and 0.4 would give 3.25
    // but is capped at 3.
    if (!(aspect > 0) || aspect >= Caesar::kParkAspect)
        return 1;
    return std::min(Caesar::kParkAspect / aspect, Caesar::kFarthestBackOff);
}
constexpr float kSteeperPerStep = 10;  // degrees of pitch per step of backing off
}  // namespace

// Aspect 0.65 backs off to 2, one step above 1, so the pitch is 50 + 10 = 60 degrees; at the cap
// of 3 it is 70.
float Caesar::CameraPitchFor(float aspect) {
    return kCameraEuler.x + (BackOff(aspect) - 1) * kSteeperPerStep;
}

Vec3 Caesar::CameraOffsetFor(float aspect) {
    // The view's width at a distance goes with the aspect (a fixed vertical field of view).
    const float k = BackOff(aspect);
    if (k == 1)
        return kCameraOffset;
    // Back along the nearest offset's line, turned up with the pitch.
    const float turn = glm::radians(CameraPitchFor(aspect) - kCameraEuler.x);
    // Turning the offset by the same angle as the pitch keeps the avatar at the same spot in the
    // view. For aspect 0.65 the turn is 10 degrees: (-18, 25) becomes about (-13.4, 27.7), and
    // doubling gives y 55.5 and z -26.8.
    const Vec2 behind(kCameraOffset.z, kCameraOffset.y);  // (along z, up)
    const Vec2 turned(behind.x * std::cos(turn) + behind.y * std::sin(turn),
                      behind.y * std::cos(turn) - behind.x * std::sin(turn));
    return Vec3(0, turned.y, turned.x) * k;
}

float Caesar::FramedX(float avatarX, float lo, float hi, float halfView) {
    if (!(hi >= lo))
        return avatarX;
    const float middle = (lo + hi) * 0.5f;
    // The slack is how far the view's centre may stray from the pads' middle. For pads from -13 to
    // 7 and a half view of 12, the middle is -3 and the slack 2, so an avatar at 0 is framed from
    // -1. A half view of 8 leaves no slack and gives -3.
    const float slack = std::max(0.0f, halfView - (hi - lo) * 0.5f);
    return std::clamp(avatarX, middle - slack, middle + slack);
}

// Inactive zones count as well, unlike in TraceParkView, so hiding a zone does not move the
// camera.
float Caesar::FramingShift(const Vec3& offset) const {
    GameManager* gm = GameManager::Instance();
    const Camera* view = Camera::main();
    if (!gm || !gm->IdleSetting || !view)
        return 0;
    const Vec3 avatar = transform().position();
    const Vec3 eye = avatar + offset;
    const Vec3 forward = view->transform().forward();
    float lo = 0, hi = 0, nearest = 0;
    bool any = false;
    for (const auto& station : gm->IdleSetting->countActions)
        if (station)
            for (const auto& zone : station->_triggersAction)
                if (zone) {
                    const Vec3 p = zone->transform().position();
                    const float depth = glm::dot(p - eye, forward);
                    lo = any ? std::min(lo, p.x) : p.x;
                    hi = any ? std::max(hi, p.x) : p.x;
                    nearest = any ? std::min(nearest, depth) : depth;
                    any = true;
                }
    // A pad level with or behind the eye gives no usable view width, so the camera stays centred
    // on the avatar.
    if (!any || nearest <= 0)
        return 0;
    // The view is narrowest at the nearest pad's depth (a fixed vertical field of view).
    const float halfView = nearest * std::tan(view->fieldOfView * 0.5f * math::kDeg2Rad) *
                           std::max(ScreenAspect(), 0.1f);
    // With a 60 degree field of view, the nearest pad 40 away and aspect 0.5, the half view is 40
    // * 0.577 * 0.5, about 11.5. The result is relative to the avatar, ready to be added to the
    // offset.
    return FramedX(avatar.x, lo - kPadMargin, hi + kPadMargin, halfView) - avatar.x;
}

void Caesar::Update() {
    GameCamera* cam = GameCamera::Instance();
    // While the camera follows another object, its offset and pitch are not this avatar's to
    // write.
    if (!cam || cam->followObjectCamera.get() != &gameObject())
        return;
    Vec3 want = CameraOffsetFor(ScreenAspect());
    // Computed from the unshifted offset, so last frame's shift does not feed back into this one.
    want.x += FramingShift(want);
    if (cam->offset != want)
        cam->offset = want;
    // A screen turned or resized after the turn to the park: the pitch follows at once.
    const float aspect = ScreenAspect();
    // pitchedFor_ starts at -1, so the first pass only records the aspect and leaves the pitch to
    // the smooth turn in ActionsCaesar. A later change, say from 1.5 to 0.65, sets 60 degrees
    // directly. The check waits while a smooth turn runs, as both write the rotation.
    if (aspect != pitchedFor_ && !cam->smoothRotationCoroutine.IsRunning()) {
        if (pitchedFor_ >= 0)
            cam->transform().SetRotation(math::Euler(CameraPitchFor(aspect), 0, 0));
        pitchedFor_ = aspect;
    }
    if (parkViewDue_ &&
        glm::length(cam->transform().position() - (transform().position() + want)) < 0.05f) {
        // Cleared before the call, so the trace is attempted once even if TraceParkView returns
        // early.
        parkViewDue_ = false;
        TraceParkView();
    }
}

void Caesar::TraceParkView() {
    const Camera* view = Camera::main();
    GameManager* gm = GameManager::Instance();
    if (!view || !gm || !gm->IdleSetting || !Engine::HasCurrent())
        return;
    Json pads = Json::array();
    for (const auto& station : gm->IdleSetting->countActions)
        if (station)
            for (const auto& zone : station->_triggersAction)
                if (zone && zone->priceText && zone->gameObject().activeInHierarchy()) {
                    const Vec3 pad = zone->transform().position();
                    const Vec3 at = view->WorldToScreenPoint(pad);
                    // x and y are screen coordinates, to be read against the emitted pixel size;
                    // side is a world distance, negative for pads at a lower x than the avatar.
                    pads.push_back({{"price", zone->priceText->text()},
                                    {"x", at.x},
                                    {"y", at.y},
                                    {"side", pad.x - transform().position().x}});
                }
    Engine::Current().trace.Emit(
        "park_view",
        {{"screen", Json::array({view->pixelWidth(), view->pixelHeight()})}, {"pads", pads}});
}

// The texts carry units that are easy to mix up: MoveIdleBot scales speedMoveIdle by the frame
// time for walking but not for turning, and speedMoveTarget is a time in spite of its name.
void Caesar::Describe(Fields<Caesar>& f) {
    f.Field("navMeshAgent", &Caesar::navMeshAgent, "Walks the avatar on the park's surface.")
        .Required()
        .Field("speedMoveIdle", &Caesar::speedMoveIdle,
               "Joystick walking speed; also the turn limit in radians per frame.")
        .Field("speedMoveTarget", &Caesar::speedMoveTarget,
               "Duration in seconds of each scripted walk.")
        .Field("botsResource", &Caesar::botsResource, "Carried bots, newest last.")
        .Field("_animator", &Caesar::_animator, "The avatar's animator.")
        .Required()
        .Field("startPosition", &Caesar::startPosition,
               "Where the avatar walks before the joystick takes over; the park sets it.")
        .Field("centrePositionBotResource", &Caesar::centrePositionBotResource,
               "Centre of the carried-bot spiral (its local position).")
        .Required()
        .Field("degreeCircle", &Caesar::degreeCircle, "Spiral angle step per carried bot, degrees.")
        .Field("distanceToBot", &Caesar::distanceToBot, "Spiral radius scale.")
        .Field("coinFx", &Caesar::coinFx, "Played repeatedly while the avatar pays.")
        .State("isMove", &Caesar::isMove, "The joystick is deflected this frame.")
        .Field("rightHand", &Caesar::rightHand, "The avatar's right hand.")
        .State("HandUpBotResourceCoroutine", &Caesar::HandUpBotResourceCoroutine,
               "The running hand raise.")
        .State("rotationToTargetCoroutine", &Caesar::rotationToTargetCoroutine, "The running turn.")
        .State("playParticle", &Caesar::playParticle, "The running coin effect.")
        .State("isRunAnim", &Caesar::isRunAnim, "Run was the last run or idle trigger.");
}

}  // namespace cf
