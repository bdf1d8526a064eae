/*
 * Carries the crowd from the start of a level's track to its end or its loss. ActiveMove starts
 * the run and a per-frame watch that ends it when no bot is left; steering goes through
 * UpdatePositionX, which shifts the container inside limits worked out from the outermost bots.
 * AddBotToList and RemoveBotList change the crowd; joining lays the formation again, and both lead
 * to new limits. EndRunner must stop the watch before it empties the list, as an empty crowd
 * counts as a loss.
 */
#include "runner/BotsController.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/GameCore.h"
#include "core/GameInput.h"
#include "core/GameManager.h"
#include "core/GameUI.h"
#include "merge/GridSetting.h"
#include "merge/MergeSetting.h"
#include "persistence/GameData.h"
#include "platform/ComponentRegistry.h"
#include "platform/Math3D.h"
#include "platform/Time.h"
#include "presentation/GameCamera.h"

namespace cf {

namespace {
constexpr float kTutorialDelay = 0.6f;
constexpr float kSlotMoveSeconds = 0.23f;
constexpr float kDegToRad = 3.14159265358979f / 180.0f;
constexpr int kRunnerHint = 0;
constexpr int kLastTutorialLevel = 2;

constexpr float kArenaGlideSeconds = 1.5f;

bool OnTutorialLevel() {
    const GameData* data = GameData::Instance();
    return data && data->userData.level <= kLastTutorialLevel;
}
}  // namespace

// String-based calls, such as the Invoke in ActiveMove, go by these names, so a renamed entry has
// to change there too.
BotsController::BotsController() {
    RegisterMethod("ActiveMove", [this] { ActiveMove(); });
    RegisterMethod("EndRunner", [this] { EndRunner(); });
    RegisterMethod("DelayActiveTutorialRunner", [this] { DelayActiveTutorialRunner(); });
    RegisterMethod("StopTutorialRunner", [this] { StopTutorialRunner(); });
    RegisterMethod("StopMove", [this] { StopMove(); });
    RegisterMethod("UpdateClamp", [this] { UpdateClamp(); });
    RegisterMethod("UpdatePositionX", [this](const std::string& text) {
        try {
            size_t used = 0;
            const float posX = std::stof(text, &used);
            // stof stops at the first character it cannot use: "12px" gives 12 with used at 2 of
            // 4, and is turned down instead of steering by 12. Text with no number, or one out of
            // float's range, throws and ends in the catch.
            if (used != text.size())
                return false;
            UpdatePositionX(posX);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    });
}

void BotsController::Awake() {
    if (GameManager* gm = GameManager::Instance())
        gm->_BotsController = this;
    if (GameCamera* cam = GameCamera::Instance()) {
        cam->FixedCamMove(cameraPositionFollow.get());
        cam->FixedCamRotation(cameraPositionFollow.get());
    }
}

int BotsController::CrowdCount() const {
    return static_cast<int>(std::count_if(mainListBotsCount.begin(), mainListBotsCount.end(),
                                          [](const Ref<Bot>& b) { return static_cast<bool>(b); }));
}

void BotsController::ActiveMove() {
    Invoke("DelayActiveTutorialRunner", kTutorialDelay);
    for (const auto& bot : mainListBotsCount)
        if (bot)
            bot->PlayAnimation("Run");
    checkDieCoroutine = StartCoroutine(CheckDie());
    // An empty starting crowd is lost in the watch's first check, which stops the track; it
    // must not be started again after the loss.
    if (_splineFollower && checkDieCoroutine.IsRunning()) {
        _splineFollower->followSpeed = moveSpeed;
        _splineFollower->follow = true;
    }
}

Routine BotsController::CheckDie() {
    for (;;) {
        if (CrowdCount() >= 1) {
            co_await NextFrame{};
            continue;
        }
        StopMove();
        if (GameCore* core = GameCore::Instance())
            core->GameOver(true);
        co_return;
    }
}

// Ends the watch as well as the movement, so an emptied crowd goes unnoticed until ActiveMove runs
// again.
void BotsController::StopMove() {
    if (checkDieCoroutine)
        StopCoroutine(checkDieCoroutine);
    if (_splineFollower) {
        _splineFollower->followSpeed = 0;
        _splineFollower->follow = false;
    }
}

// posX is a change, not a position: it is scaled and added to where the container stands. With
// sensitivity 0.01, x at 1 and posX 50 the wish is 1.5; limits of -3 and 1.2 make it 1.2. Steering
// also ends the hint's pause.
void BotsController::UpdatePositionX(float posX) {
    StopTutorialRunner();
    if (GameUI* ui = GameUI::Instance())
        ui->ActiveTutorials(kRunnerHint, false);
    if (!botsCountObj)
        return;
    Transform& container = botsCountObj->transform();
    const float x = container.localPosition().x + sensitivity * posX;
    // Lower limit first: with crossed limits everything at or above the lower one gets the upper.
    float clamped = x;
    if (x < localClampForOneLeftX)
        clamped = localClampForOneLeftX;
    else if (x > localClampForOneRightX)
        clamped = localClampForOneRightX;
    container.SetLocalPosition(
        Vec3(clamped, container.localPosition().y, container.localPosition().z));
}

// A bot already in the list is not added twice, but it is still put under the container and the
// whole formation is laid again.
void BotsController::AddBotToList(Bot* locBot) {
    if (!locBot)
        return;
    const bool present = std::any_of(mainListBotsCount.begin(), mainListBotsCount.end(),
                                     [locBot](const Ref<Bot>& b) { return b.get() == locBot; });
    if (!present)
        mainListBotsCount.emplace_back(locBot);
    // Finished moves and those of destroyed bots are dropped before new ones come in, so the list
    // does not keep every move ever made.
    std::erase_if(slotMoves_, [](const auto& m) { return !m.first || !m.second.IsRunning(); });
    if (botsCountObj)
        locBot->transform().SetParent(&botsCountObj->transform(), true);
    UpdateBotsPositionsInCircle(locBot);
}

// The others keep their slots: a gap closes only when the next bot joins. The limits are reworked
// at once, since the leaver may have been the outermost bot.
void BotsController::RemoveBotList(Bot* locBot) {
    if (!locBot)
        return;
    const auto it = std::find_if(mainListBotsCount.begin(), mainListBotsCount.end(),
                                 [locBot](const Ref<Bot>& b) { return b.get() == locBot; });
    if (it != mainListBotsCount.end())
        mainListBotsCount.erase(it);
    // A slot move still under way would keep writing container coordinates under the new
    // parent and throw the bot across the level; a leaving bot keeps its place instead.
    for (auto& [bot, move] : slotMoves_)
        if (bot.get() == locBot && move.IsRunning())
            StopCoroutine(move);
    locBot->transform().SetParent(transform().parent(), true);
    UpdateClamp();
}

// Bot i stands at angle i * degreeCircle and radius distanceToBot * sqrt(i), so bot 0 is at the
// centre and the root keeps the spacing even as the crowd grows. With 90 degrees and 0.5, bot 4
// comes to 360 degrees and radius 1, straight along +x. A destroyed bot still uses up its index,
// leaving its slot open.
void BotsController::UpdateBotsPositionsInCircle(Bot* locBot) {
    const Vec3 c = centerCircle ? centerCircle->transform().localPosition() : Vec3(0);
    // Copied: a slot move's first step runs inside ActiveDelay and must not see the list change.
    const std::vector<Ref<Bot>> crowd = mainListBotsCount;
    for (size_t i = 0; i < crowd.size(); ++i) {
        const float angle = degreeCircle * static_cast<float>(i) * kDegToRad;
        const float r = distanceToBot * std::sqrt(static_cast<float>(i));
        const Vec3 target(c.x + r * std::cos(angle), c.y, c.z + r * std::sin(angle));
        if (crowd[i])
            ActiveDelay(crowd[i].get(), target);
        if (locBot)
            locBot->transform().SetLocalRotation(math::Identity());
    }
}

// Only the wait for the clamp is replaced, as each slot move is a routine of its own. Called for a
// whole crowd in a row, this leaves at most one wait pending, on the last bot's move.
void BotsController::ActiveDelay(Bot* locBot, const Vec3& point) {
    if (delayClampCoroutine)
        StopCoroutine(delayClampCoroutine);
    delayClampCoroutine = StartCoroutine(DelayUpdateClamp(locBot, point));
}

// Both parameters are taken by value: the routine goes on after ActiveDelay has returned, when
// references to the caller's bot or target could dangle.
Routine BotsController::DelayUpdateClamp(Ref<Bot> bot, Vec3 point) {
    if (bot) {
        const float y = centerCircle ? centerCircle->transform().localPosition().y : point.y;
        const RoutineHandle move = StartCoroutine(
            bot->MoveAnimation(Vec3(point.x, y, point.z), true, true, kSlotMoveSeconds));
        if (move.IsRunning())
            slotMoves_.emplace_back(bot, move);
        co_await move;
    }
    // The limits read the bots' actual local x, so they fit the new formation only once the move
    // has brought the bot to its slot.
    UpdateClamp();
}

void BotsController::UpdateClamp() {
    if (CrowdCount() >= 1)
        FindValueClampBot();
}

// Turns limits for the bots into limits for the container by taking off the outermost local x on
// each side. For a track of -4 to 4 and bots at -1 and 1.5, the container may go from -3 to 2.5:
// there the outer bots stand at exactly -4 and 4.
void BotsController::FindValueClampBot() {
    bool first = true;
    float min = 0, max = 0;
    for (const auto& bot : mainListBotsCount) {
        if (!bot)
            continue;
        const float x = bot->transform().localPosition().x;
        if (first) {
            min = max = x;
            first = false;
        }
        max = std::max(max, x);
        min = std::min(min, x);
    }
    if (first)
        return;
    localClampForOneLeftX = clampForOneLeftX - min;
    localClampForOneRightX = clampForOneRightX - max;
}

// Board, camera, input and grid are each optional; whatever is present is still handled.
void BotsController::EndRunner() {
    StopMove();
    GameManager* gm = GameManager::Instance();
    MergeSetting* board = gm ? gm->MergeSetting.get() : nullptr;
    if (GameCamera* cam = GameCamera::Instance()) {
        cam->StopAllAction();
        if (board && board->CameraFollow) {
            const Transform& pose = board->CameraFollow->transform();
            cam->SmoothMoveСam(pose.position(), kArenaGlideSeconds);
            cam->SmoothRotation(pose.rotation(), kArenaGlideSeconds);
        }
    }
    if (GameInput* input = GameInput::Instance())
        input->DeactivateController();
    if (gm)
        gm->isRunnerPart = false;
    if (board && board->PlayerGridSetting)
        board->PlayerGridSetting->SetBotsToGrid(mainListBotsCount);
    // Without a grid the survivors stay where they stand, under the container.
    mainListBotsCount.clear();
}

// Time stays at 0 until StopTutorialRunner runs, which a steering call brings about. The level
// must still be a tutorial one then, or the release returns early.
void BotsController::DelayActiveTutorialRunner() {
    if (!OnTutorialLevel())
        return;
    if (GameUI* ui = GameUI::Instance())
        ui->ActiveTutorials(kRunnerHint, true);
    Time::SetTimeScale(0);
}

// On later levels the time scale is left as it is, so steering there does not overwrite a value
// set elsewhere.
void BotsController::StopTutorialRunner() {
    if (!OnTutorialLevel())
        return;
    if (GameUI* ui = GameUI::Instance())
        ui->ActiveTutorials(kRunnerHint, false);
    Time::SetTimeScale(1);
}

void BotsController::Describe(Fields<BotsController>& f) {
    f.Field("mainListBotsCount", &BotsController::mainListBotsCount,
            "The crowd in joining order; bots also add themselves.")
        .Field("_splineFollower", &BotsController::_splineFollower,
               "Moves the crowd's frame along the track.")
        .Required()
        .Field("moveSpeed", &BotsController::moveSpeed,
               "Follow speed given to the spline follower while the crowd runs.")
        .Field("sensitivity", &BotsController::sensitivity,
               "Sideways movement of the container per pixel of steering offset.")
        .Field("clampForOneLeftX", &BotsController::clampForOneLeftX,
               "Leftmost x any crowd bot may reach, in the container's parent space.")
        .Field("clampForOneRightX", &BotsController::clampForOneRightX,
               "Rightmost x any crowd bot may reach, in the container's parent space.")
        .Field("botsCountObj", &BotsController::botsCountObj,
               "The crowd container, parent of every crowd bot; its local x is steered.")
        .Required()
        .Field("cameraPositionFollow", &BotsController::cameraPositionFollow,
               "Camera anchor of the runner part.")
        .Required()
        .Field("centerCircle", &BotsController::centerCircle,
               "Formation centre, a child of the container.")
        .Required()
        .Field("degreeCircle", &BotsController::degreeCircle,
               "Angle step of the formation, degrees per bot.")
        .Field("distanceToBot", &BotsController::distanceToBot, "Radius scale of the formation.")
        .State("localClampForOneLeftX", &BotsController::localClampForOneLeftX,
               "Current lower limit of the container's local x.")
        .State("localClampForOneRightX", &BotsController::localClampForOneRightX,
               "Current upper limit of the container's local x.")
        .State("checkDieCoroutine", &BotsController::checkDieCoroutine, "The crowd watch.")
        .State("delayClampCoroutine", &BotsController::delayClampCoroutine,
               "The latest formation-and-clamp routine.");
}

}  // namespace cf
