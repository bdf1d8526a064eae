/*
 * Runs the merge arena from dragging bots to handing over the winner. A drag goes through
 * ChoosePlayer, repeated UpdatePositionPlayer and InsertPlayer, which share selectionBot,
 * firstGridPoint and currentGridPoint; the drop moves the bot, merges it or puts it back. GoFight
 * then bakes the surface, sends both sides into battle and leaves CheckDie polling the grids' bot
 * lists. An empty player list ends the game, an empty enemy list starts VictoryHandOver, which
 * lines up the survivors, shows the park and passes the best bot to the avatar.
 */
#include "merge/MergeSetting.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "bots/PlayerBot.h"
#include "core/GameCore.h"
#include "core/GameInput.h"
#include "core/GameManager.h"
#include "core/GameUI.h"
#include "idle/ActionBot.h"
#include "idle/Caesar.h"
#include "idle/IdleSetting.h"
#include "merge/GridPoint.h"
#include "merge/GridSetting.h"
#include "platform/Camera.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/Math3D.h"
#include "platform/Template.h"
#include "platform/physics/Physics.h"
#include "presentation/AudioManager.h"
#include "presentation/GameCamera.h"
#include "presentation/HapticManager.h"

namespace cf {

namespace {
constexpr float kLineWalkSeconds = 1.5f;
constexpr float kParkShowDelay = 1;
constexpr float kCameraGlideSeconds = 0.4f;

// Raw pointers for use within one call only: null entries are dropped, and a missing grid gives an
// empty list, so callers need no checks of their own.
std::vector<GridPoint*> Cells(const GridSetting* grid) {
    std::vector<GridPoint*> out;
    if (!grid)
        return out;
    for (const auto& cell : grid->CountGridPoint)
        if (cell)
            out.push_back(cell.get());
    return out;
}

Vec3 PositionOf(const Ref<GameObject>& o) {
    return o ? o->transform().position() : Vec3(0);
}
}  // namespace

MergeSetting::MergeSetting() {
    RegisterMethod("ChoosePlayer", [this] { ChoosePlayer(); });
    RegisterMethod("UpdatePositionPlayer", [this] { UpdatePositionPlayer(); });
    RegisterMethod("InsertPlayer", [this] { InsertPlayer(); });
    RegisterMethod("ActiveSameEffect", [this] { ActiveSameEffect(); });
    RegisterMethod("DeactiveSameEffect", [this] { DeactiveSameEffect(); });
    RegisterMethod("BakedNav", [this] { BakedNav(); });
    RegisterMethod("ClearNav", [this] { ClearNav(); });
    RegisterMethod("GoFight", [this] { GoFight(); });
}

void MergeSetting::Awake() {
    positionUpSelect =
        Ref<GameObject>(Engine::Current().scene.CreateObject("positionDetect", &transform()));
    if (GameManager* gm = GameManager::Instance())
        gm->MergeSetting = this;
}

// Does two jobs: returns the cell under the pointer and moves the drag anchor along the same ray.
// The anchor moves even when the ray hits nothing, which lets a dragged bot follow the pointer
// outside the grid. With the ray starting at (0, 10, 0), pointing straight down, and a distance of
// 4, the anchor lands at (0, 6, 0).
GridPoint* MergeSetting::CastPointer() {
    Camera* cam = Camera::main();
    if (!cam)
        return nullptr;
    const Ray ray = cam->ScreenPointToRay(Input::mousePosition());
    if (positionUpSelect)
        positionUpSelect->transform().SetPosition(ray.origin +
                                                  ray.direction * distancePositionUpSelect);
    const auto hit = Physics::Raycast(ray, distanceToGrid, layerMaskDetect);
    if (!hit)
        return nullptr;
    // Still none if the object hit has no GridPoint.
    return hit->collider->gameObject().GetComponent<GridPoint>();
}

void MergeSetting::ChoosePlayer() {
    GridPoint* cell = CastPointer();
    if (!cell || !cell->botThisPoint)
        return;
    // Remembered before the bot is lifted, as GetBot empties the cell and nothing else would tell
    // where the bot came from.
    firstGridPoint = cell;
    selectionBot = Ref<Bot>(cell->GetBot());
    DeactiveSameEffect();
}

void MergeSetting::UpdatePositionPlayer() {
    if (!selectionBot)
        return;
    // The current target is left out so that it keeps its colour while the ray misses every cell.
    // When the ray moves from cell A to cell B, B is coloured in this call and A is reset in the
    // next.
    for (GridPoint* cell : Cells(PlayerGridSetting.get()))
        if (cell != currentGridPoint.get())
            cell->SelectColorGridPoint(0);
    // Places the anchor too; the colours above do not depend on it.
    if (GridPoint* hit = CastPointer()) {
        hit->SelectColorGridPoint(1);
        // Changed only on a hit, so releasing the pointer beside the grid still drops on the last
        // cell passed over.
        currentGridPoint = hit;
    }
    if (positionUpSelect)
        selectionBot->transform().SetPosition(positionUpSelect->transform().position());
}

void MergeSetting::InsertPlayer() {
    for (GridPoint* cell : Cells(PlayerGridSetting.get()))
        cell->SelectColorGridPoint(0);
    Bot* dragged = selectionBot.get();
    GridPoint* origin = firstGridPoint.get();
    GridPoint* target = currentGridPoint.get();
    // The origin has been free since ChoosePlayer took the bot off it, so the bot can go straight
    // back.
    const auto putBack = [&] {
        if (origin)
            origin->SetBot(dragged);
    };
    if (dragged) {
        // No target means that the ray met no cell during the whole drag.
        if (!target) {
            putBack();
        } else if (!target->botThisPoint) {
            // Dropping on the origin ends up here too, since that cell is empty during the drag.
            target->SetBot(dragged);
        } else {
            Bot* standing = target->botThisPoint.get();
            // Only the same type at the same level merges; any other pair is a miss, which never
            // swaps the two bots.
            if (standing->typeBot == dragged->typeBot &&
                standing->mergeLevel == dragged->mergeLevel) {
                const auto& chain = dragged->typeBot == TypeBot::Shoot ? charactersShooterLvlUp
                                                                       : charactersFighterLvlUp;
                // The result is one entry further in the chain: two bots of level 1 give entry 2.
                // In a chain of 3 entries two bots of level 2 would need entry 3, so the dragged
                // one goes back without the shake of a miss. The negative check is separate
                // because level -1 would wrap around to entry 0 and pass the size check.
                const auto next = static_cast<size_t>(dragged->mergeLevel) + 1;
                if (dragged->mergeLevel < 0 || next >= chain.size() || !chain[next])
                    putBack();
                else
                    Merge(*dragged, *standing, *target, chain[next]);
            } else {
                putBack();
                dragged->ShakerBot();
                standing->ShakerBot();
                HapticManager::HapticMedium();
                AudioManager::Moment(AudioManager::MergeMiss);
            }
        }
    }
    // Cleared after every drop; a target left over here would receive the next bot even if that
    // drag never met a cell.
    selectionBot = Ref<Bot>();
    currentGridPoint = Ref<GridPoint>();
    firstGridPoint = Ref<GridPoint>();
    // The drop may have made or used up a pair, so the hint is worked out afresh.
    ActiveSameEffect();
}

// Replaces two bots by one. The caller has already checked that the pair matches and that next
// holds a template.
void MergeSetting::Merge(Bot& dragged, Bot& standing, GridPoint& target,
                         const TemplateRef<Bot>& next) {
    Scene& scene = Engine::Current().scene;
    GridSetting* grid = PlayerGridSetting.get();
    if (grid) {
        // Both leave the list before they are destroyed, so it never names a bot that is on its
        // way out, and one merge lowers the count by one: two removed, one added.
        grid->RemoveBotList(&standing);
        grid->RemoveBotList(&dragged);
    }
    scene.Destroy(&standing.gameObject());
    scene.Destroy(&dragged.gameObject());
    // The spawn position is only provisional, as SetBot below moves the new bot onto the target
    // cell.
    GameObject* copy = scene.Spawn(*next.get(), transform().position(), math::Identity());
    Bot* bot = copy ? copy->GetComponent<Bot>() : nullptr;
    if (!bot)
        return;
    if (auto* player = dynamic_cast<PlayerBot*>(bot)) {
        player->StopDetect();
    }
    bot->ActiveNumLvlHealthBar();
    bot->ActiveHealthBar(true);
    if (grid)
        grid->AddListNewBot(bot);
    // Also overwrites the cell's reference to the bot that stood there. It has to come before the
    // effect, which takes its position from the new bot.
    target.SetBot(bot);
    if (mergeEffect) {
        const Template& fx = *mergeEffect.get();
        scene.Spawn(fx, bot->transform().position(), math::Euler(fx.root().rotation));
    }
    HapticManager::HapticLight();
    AudioManager::Moment(AudioManager::Merge);
}

// Returns the first matching pair in cell order, or nothing. If the cells hold Shoot level 0,
// Shoot level 1, no bot and Shoot level 1, cell 0 finds no partner and the result is cells 1 and
// 3. The grid's cells are shuffled, so first in this order does not mean nearest.
std::vector<GridPoint*> MergeSetting::FindSameBotLevel() const {
    const std::vector<GridPoint*> cells = Cells(PlayerGridSetting.get());
    for (size_t i = 0; i < cells.size(); ++i) {
        const Bot* a = cells[i]->botThisPoint.get();
        if (!a)
            continue;
        for (size_t j = 0; j < cells.size(); ++j) {
            const Bot* b = cells[j]->botThisPoint.get();
            if (i != j && b && a->typeBot == b->typeBot && a->mergeLevel == b->mergeLevel)
                return {cells[i], cells[j]};
        }
    }
    return {};
}

void MergeSetting::ShowSameBotsEffect() {
    for (GridPoint* cell : FindSameBotLevel())
        cell->ActiveLightingFx(true);
}

// The value goes to the lights as it is: false puts out every cell, true would light them all,
// paired or not.
void MergeSetting::HideTutorialMerge(bool value) {
    for (GridPoint* cell : Cells(PlayerGridSetting.get()))
        cell->ActiveLightingFx(value);
}

// Puts out all cells and not just the last pair, because the bots may have moved since the lights
// went on.
void MergeSetting::DeactiveSameEffect() {
    if (DelayShowTutorCoroutine)
        StopCoroutine(DelayShowTutorCoroutine);
    HideTutorialMerge(false);
    if (GameUI* ui = GameUI::Instance())
        ui->StopAnimationMergeTutorial();
}

void MergeSetting::ActiveSameEffect() {
    // The old hint goes first; otherwise cells lit for an earlier pair would stay lit beside the
    // new one.
    DeactiveSameEffect();
    DelayShowTutorCoroutine = StartCoroutine(DelayShowTutor());
}

// Lights and tutorial show the same pair, as the two searches run with no wait between them.
// Without a pair no cell is lit and the UI gets an empty list.
Routine MergeSetting::DelayShowTutor() {
    ShowSameBotsEffect();
    if (GameUI* ui = GameUI::Instance()) {
        std::vector<Ref<GameObject>> cells;
        for (GridPoint* cell : FindSameBotLevel())
            cells.emplace_back(&cell->gameObject());
        ui->ActiveAnimationMergeTutorial(cells);
    }
    // All the work is done by now; this co_await is what makes the function a coroutine.
    co_await NextFrame{};
}

// Gives countBot + 1 points, the last being the exact end. For 4 bots from (0, 0, 0) to (8, 0, 0)
// the step is 8 / 4 = 2 and x runs 0, 2, 4, 6, 8. The steps go along world X, so the spacing is
// even when the end lies in that direction from the start.
std::vector<Vec3> MergeSetting::GetLinePositions(int countBot) const {
    const Vec3 p0 = startEndPointLinePositionsBots.size() > 0
                        ? PositionOf(startEndPointLinePositionsBots[0])
                        : Vec3(0);
    const Vec3 p1 = startEndPointLinePositionsBots.size() > 1
                        ? PositionOf(startEndPointLinePositionsBots[1])
                        : p0;
    std::vector<Vec3> points{p0};
    // Leaves just the start point and keeps the division below away from zero.
    if (countBot <= 0)
        return points;
    const float step = glm::length(p1 - p0) / static_cast<float>(countBot);
    for (int i = 1; i < countBot; ++i)
        points.push_back(points.back() + Vec3(step, 0, 0));
    points.push_back(p1);
    return points;
}

void MergeSetting::BakedNav() {
    if (navMeshSurface)
        navMeshSurface->BuildNavMesh();
}

void MergeSetting::ClearNav() {
    if (navMeshSurface)
        navMeshSurface->RemoveData();
}

void MergeSetting::GoFight() {
    StartCoroutine(CheckDie());
    if (GameManager* gm = GameManager::Instance())
        gm->isMergePart = false;
    // Baked before any bot is sent into battle, since this is the surface they fight on.
    BakedNav();
    DeactiveSameEffect();
    GridSetting* players = PlayerGridSetting.get();
    GridSetting* enemies = EnemyGridSetting.get();
    static const std::vector<Ref<Bot>> none;
    // Both branches are lvalues, so these refer to the grids' own live lists and not to copies.
    // The static empty list stands in for a missing grid and outlives this call.
    const auto& playerList = players ? players->CountBotsOnGrid : none;
    const auto& enemyList = enemies ? enemies->CountBotsOnGrid : none;
    // Copies to walk: a bot entering the battle never changes the lists, but a copy keeps
    // this loop safe whatever it does.
    for (const Ref<Bot>& bot : std::vector<Ref<Bot>>(playerList))
        if (bot)
            bot->ActiveMergeFight(enemyList, enemies ? Ref<Component>(enemies) : Ref<Component>());
    for (const Ref<Bot>& bot : std::vector<Ref<Bot>>(enemyList))
        if (bot)
            bot->ActiveMergeFight(playerList, players ? Ref<Component>(players) : Ref<Component>());
    // Only the grid objects go inactive. Their bot lists remain, and CheckDie, which runs on the
    // board, goes on reading them.
    if (players)
        players->gameObject().SetActive(false);
    if (enemies)
        enemies->gameObject().SetActive(false);
}

// Looks at both lists once a frame until one is empty; a missing grid counts as empty. The
// player's side is tested first, so if both run out in the same frame the game is over and there
// is no victory.
Routine MergeSetting::CheckDie() {
    for (;;) {
        GridSetting* players = PlayerGridSetting.get();
        GridSetting* enemies = EnemyGridSetting.get();
        if (!players || players->CountBotsOnGrid.empty()) {
            ClearNav();
            StopFightAllBots();
            if (GameCore* core = GameCore::Instance())
                core->GameOver(true);
            co_return;
        }
        if (!enemies || enemies->CountBotsOnGrid.empty())
            break;
        co_await NextFrame{};
    }
    StartCoroutine(VictoryHandOver());
}

Routine MergeSetting::VictoryHandOver() {
    AudioManager::Moment(AudioManager::Victory);
    ClearNav();
    StopFightAllBots();
    if (GameInput* input = GameInput::Instance())
        input->DeactivateController();
    GridSetting* players = PlayerGridSetting.get();
    PlayerBot* best = FindingBestPlayerBot();
    // Taken off the list before the walkers are copied from it, so the best bot gets no place in
    // the line and walks to its own spot.
    if (players && best)
        players->RemoveBotList(best);
    const std::vector<Ref<Bot>> walkers =
        players ? players->CountBotsOnGrid : std::vector<Ref<Bot>>{};
    // The line has at least one point more than there are walkers, so line[i] below stays in
    // range.
    const std::vector<Vec3> line = GetLinePositions(static_cast<int>(walkers.size()));
    for (size_t i = 0; i < walkers.size(); ++i) {
        Bot* b = walkers[i].get();
        if (!b)
            continue;
        b->MoveToTarget(line[i], false, false, kLineWalkSeconds);
        b->ActiveRotateToTarget(line[i]);
        b->PlayAnimation("Run");
        b->ActiveNumLvlHealthBar();
    }
    // The best bot may be gone after the waits below, and a raw pointer could not tell, so from
    // then on the bot is reached through this reference.
    const Ref<PlayerBot> keep(best);
    if (best) {
        const Vec3 stand = PositionOf(bestBotStayPosition);
        best->ActiveNumLvlHealthBar();
        best->ActiveRotateToTarget(stand);
        best->PlayAnimation("Run");
        // The routine waits for this walk only. The line bots were given the same duration just
        // before, so their walk is timed to end along with it.
        co_await StartCoroutine(best->MoveAnimation(stand, false, false, kLineWalkSeconds));
        if (keep && bestBotStayPosition)
            keep->transform().SetRotation(bestBotStayPosition->transform().rotation());
    }
    GameManager* gm = GameManager::Instance();
    IdleSetting* park = gm ? gm->IdleSetting.get() : nullptr;
    if (park) {
        // The park is made active before its pointers and stations are started.
        park->gameObject().SetActive(true);
        park->PointersAnimation();
        for (const auto& station : std::vector<Ref<ActionBot>>(park->countActions))
            if (station)
                station->StartCheckCoint();
    }
    co_await WaitSeconds{kParkShowDelay};
    if (GameCamera* cam = GameCamera::Instance()) {
        cam->StopAllAction();
        if (CameraWinBestBot) {
            cam->SmoothMoveСam(CameraWinBestBot->transform().position(), kCameraGlideSeconds);
            cam->SmoothRotation(CameraWinBestBot->transform().rotation(), kCameraGlideSeconds);
        }
    }
    // Reached without a best bot as well; the avatar is then given null.
    if (park && park->CaeserBot)
        park->CaeserBot->TakeBotResurs(keep.get());
}

// Shared by both endings, so it covers both grids, either of which may be missing or empty. It
// walks a copy of each list, so a bot that leaves its list while stopping does not disturb the
// loop.
void MergeSetting::StopFightAllBots() {
    DeactiveSameEffect();
    for (GridSetting* grid : {PlayerGridSetting.get(), EnemyGridSetting.get()}) {
        if (!grid)
            continue;
        for (const Ref<Bot>& bot : std::vector<Ref<Bot>>(grid->CountBotsOnGrid))
            if (bot)
                bot->StopFightMerge();
    }
}

PlayerBot* MergeSetting::FindingBestPlayerBot() const {
    const GridSetting* players = PlayerGridSetting.get();
    if (!players)
        return nullptr;
    Bot* candidate = nullptr;
    for (const Ref<Bot>& bot : players->CountBotsOnGrid) {
        if (!bot)
            continue;
        // Strictly greater, so on a tie the bot earlier in the list wins: levels 1, 3, 3 give the
        // second bot.
        if (!candidate || bot->mergeLevel > candidate->mergeLevel)
            candidate = bot.get();
    }
    // Gives null if the list has no bots, and also if the highest one is not a PlayerBot; the next
    // best is not tried.
    return dynamic_cast<PlayerBot*>(candidate);
}

// InsertPlayer relies on the order of the two chains: it takes entry mergeLevel + 1 without
// looking at that template's own level, so a gap or a swapped entry would change what a merge
// yields.
void MergeSetting::Describe(Fields<MergeSetting>& f) {
    f.Field("navMeshSurface", &MergeSetting::navMeshSurface,
            "The arena's walkable surface for the battle.")
        .Required()
        .State("PlayerGridSetting", &MergeSetting::PlayerGridSetting,
               "The player grid, registered on its first frame.")
        .State("EnemyGridSetting", &MergeSetting::EnemyGridSetting,
               "The enemy grid, registered on its first frame.")
        .Field("CameraFollow", &MergeSetting::CameraFollow, "Camera pose for the merge part.")
        .Required()
        .Field("CameraWinBestBot", &MergeSetting::CameraWinBestBot,
               "Camera pose after a won battle.")
        .Required()
        .State("positionUpSelect", &MergeSetting::positionUpSelect,
               "The drag anchor, made on creation.")
        .Field("distancePositionUpSelect", &MergeSetting::distancePositionUpSelect,
               "Distance along the pointer ray at which a dragged bot is held.")
        .Field("distanceToGrid", &MergeSetting::distanceToGrid,
               "Maximum length of the pick and drop ray casts.")
        .Field("layerMaskDetect", &MergeSetting::layerMaskDetect,
               "Layers the pick and drop ray casts consider.")
        .State("selectionBot", &MergeSetting::selectionBot, "The bot being dragged.")
        .State("currentGridPoint", &MergeSetting::currentGridPoint,
               "The drop target: the last cell the ray hit during this drag.")
        .State("firstGridPoint", &MergeSetting::firstGridPoint,
               "The cell the dragged bot was taken from.")
        .Field("bestBotStayPosition", &MergeSetting::bestBotStayPosition,
               "Where the best bot walks after a won battle.")
        .Required()
        .Field("CaesarStayPosition", &MergeSetting::CaesarStayPosition,
               "Where the avatar stands to take the best bot.")
        .Field("startEndPointLinePositionsBots", &MergeSetting::startEndPointLinePositionsBots,
               "Start and end of the victory line.")
        .Field("charactersFighterLvlUp", &MergeSetting::charactersFighterLvlUp,
               "Melee merge chain; entry k has merge level k.")
        .Field("charactersShooterLvlUp", &MergeSetting::charactersShooterLvlUp,
               "Ranged merge chain; entry k has merge level k.")
        .Field("mergeEffect", &MergeSetting::mergeEffect, "Effect spawned where bots merge.")
        .State("DelayShowTutorCoroutine", &MergeSetting::DelayShowTutorCoroutine,
               "The hint routine last started.");
}

}  // namespace cf
