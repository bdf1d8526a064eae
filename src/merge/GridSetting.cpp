/*
 * Lays out the cells of one side, seats bots on them at random and keeps the list of bots that
 * count as standing there. Start registers the grid and spawns the cells; the enemy grid then
 * fills itself from its templates, while the player grid waits for SetBotsToGrid. Seating shuffles
 * the cells and pairs list entry k with cell k. Delayed calls then show the enemies' bars or, on
 * the player's side, open the controls.
 */
#include "merge/GridSetting.h"

#include <algorithm>
#include <utility>

#include "bots/EnemyBot.h"
#include "core/GameInput.h"
#include "core/GameManager.h"
#include "core/GameUI.h"
#include "merge/MergeSetting.h"
#include "platform/ComponentRegistry.h"
#include "platform/Debug.h"
#include "platform/Engine.h"
#include "platform/Math3D.h"
#include "platform/Random.h"
#include "platform/Template.h"

namespace cf {

namespace {
constexpr int kPlayerCellLayer = 6;
constexpr int kEnemyCellLayer = 7;
constexpr float kEnemyBarDelay = 0.1f;
constexpr float kInputDelay = 1.6f;
constexpr int kFightButton = 3;
}  // namespace

// The Invoke calls below refer to these methods by string, so a renamed method needs the same new
// name in both places.
GridSetting::GridSetting() {
    RegisterMethod("DelayActiveHealthEnemy", [this] { DelayActiveHealthEnemy(); });
    RegisterMethod("DelayActive", [this] { DelayActive(); });
}

void GridSetting::Start() {
    GameManager* gm = GameManager::Instance();
    if (gm && gm->MergeSetting) {
        if (isPlayerGrid)
            gm->MergeSetting->PlayerGridSetting = this;
        else
            gm->MergeSetting->EnemyGridSetting = this;
    }
    SpawnPointGrid();
}

void GridSetting::SpawnPointGrid() {
    if (!gridPointPrefab)
        return;
    Scene& scene = Engine::Current().scene;
    const Vec3 origin = transform().position();
    for (int i = 0; i < gridX; ++i) {
        for (int j = 0; j < gridZ; ++j) {
            // The whole cell offset is scaled by gridSpace, gridOrigin included, and runs along
            // the world axes whatever the grid's rotation. With gridSpace 2 and gridOrigin (-1, 0,
            // 0.5), cell i = 2, j = 1 lies at (2, 0, 3) from the grid.
            const Vec3 at =
                origin + gridSpace * Vec3(static_cast<float>(i) + gridOrigin.x, gridOrigin.y,
                                          static_cast<float>(j) + gridOrigin.z);
            GameObject* copy =
                scene.Spawn(*gridPointPrefab.get(), at, math::Identity(), &transform());
            if (!copy)
                continue;
            CountGridPoint.emplace_back(copy->GetComponent<GridPoint>());
            copy->tag = isPlayerGrid ? "GridPlayer" : "GridEnemy";
            // One layer per side, so a ray cast's layer mask can admit the cells of one grid and
            // ignore the other's.
            copy->layer = isPlayerGrid ? kPlayerCellLayer : kEnemyCellLayer;
        }
    }
    // Comes after both loops, because the enemies are dealt out over a shuffle of the complete
    // cell list.
    if (!isPlayerGrid)
        SpawnEnemyBot();
}

// Fisher-Yates from the back: each pass fixes the last open place, so 4 cells take 3 swaps. Only
// the order in the vector changes; the cells stay where they are in the scene. The upper bound of
// Range has to be exclusive, or k could reach the size of the vector.
void GridSetting::Shuffle() {
    for (size_t n = CountGridPoint.size(); n >= 2; --n) {
        const auto k = static_cast<size_t>(Random::Range(0, static_cast<int>(n)));
        std::swap(CountGridPoint[k], CountGridPoint[n - 1]);
    }
}

void GridSetting::SpawnEnemyBot() {
    // The list has to be shorter than the grid: on 3 by 3 cells 8 templates are spawned, while 9
    // end here with none.
    if (static_cast<int>(EnemyBotsPrefabsSpawn.size()) >= gridX * gridZ) {
        Debug::Log("Number of bots filled");
        return;
    }
    Shuffle();
    Scene& scene = Engine::Current().scene;
    for (size_t k = 0; k < EnemyBotsPrefabsSpawn.size() && k < CountGridPoint.size(); ++k) {
        GridPoint* cell = CountGridPoint[k].get();
        const TemplateRef<EnemyBot>& entry = EnemyBotsPrefabsSpawn[k];
        // An unusable pair is skipped, not shifted: its cell stays empty and the next template
        // still goes to the next cell.
        if (!cell || !entry)
            continue;
        const Template& t = *entry.get();
        GameObject* copy =
            scene.Spawn(t, cell->transform().position(), math::Euler(t.root().rotation));
        EnemyBot* enemy = copy ? copy->GetComponent<EnemyBot>() : nullptr;
        if (!enemy)
            continue;
        copy->transform().SetParent(&cell->transform(), true);
        // The template's own rotation serves only for the spawn; from here on the enemy faces the
        // way the grid does.
        copy->transform().SetRotation(transform().rotation());
        copy->transform().SetLocalPosition(Vec3(0));
        enemy->isBotRunner = false;
        CountBotsOnGrid.emplace_back(enemy);
    }
    Invoke("DelayActiveHealthEnemy", kEnemyBarDelay);
}

void GridSetting::DelayActiveHealthEnemy() {
    for (const auto& bot : CountBotsOnGrid) {
        if (!bot)
            continue;
        bot->ActiveHealthBar(true);
        bot->ActiveNumLvlHealthBar();
    }
}

// Takes no more bots than there are cells: with 9 cells and 12 bots the first 9 are added and the
// rest ignored. The argument must not be this grid's own CountBotsOnGrid, since inserting a
// vector's own range into itself is undefined.
void GridSetting::SetBotsToGrid(const std::vector<Ref<Bot>>& bots) {
    const size_t count = std::min(CountGridPoint.size(), bots.size());
    CountBotsOnGrid.insert(CountBotsOnGrid.end(), bots.begin(),
                           bots.begin() + static_cast<std::ptrdiff_t>(count));
    BotsMoveToGrid();
}

void GridSetting::BotsMoveToGrid() {
    // Reshuffled on each seating, so a bot's place in the list does not decide its cell.
    Shuffle();
    for (size_t i = 0; i < CountBotsOnGrid.size() && i < CountGridPoint.size(); ++i) {
        Bot* bot = CountBotsOnGrid[i].get();
        GridPoint* cell = CountGridPoint[i].get();
        if (!bot || !cell)
            continue;
        bot->transform().SetParent(&cell->transform(), true);
        // Set directly instead of through SetBot, which would put the bot on the cell at once and
        // leave nothing to run. The cell is therefore taken before its bot arrives.
        cell->botThisPoint = Ref<Bot>(bot);
        bot->PlayAnimation("Run");
        bot->MoveToTarget(cell->transform().position(), false, false, 0);
        bot->ActiveHealthBar(true);
        bot->ActiveNumLvlHealthBar();
    }
    // The merge part is flagged at once, but the controller and the fight button follow only in
    // DelayActive.
    if (GameManager* gm = GameManager::Instance())
        gm->isMergePart = true;
    Invoke("DelayActive", kInputDelay);
}

void GridSetting::DelayActive() {
    if (GameInput* input = GameInput::Instance())
        input->ActivateController();
    if (GameManager* gm = GameManager::Instance(); gm && gm->MergeSetting)
        gm->MergeSetting->ActiveSameEffect();
    if (GameUI* ui = GameUI::Instance())
        ui->ActiveButton(kFightButton, true);
}

// The list decides when a battle is over by being empty, so even a null entry would count as a bot
// still standing.
void GridSetting::AddListNewBot(Bot* _bot) {
    CountBotsOnGrid.emplace_back(_bot);
}

// Matches by identity and does nothing for a bot that is not listed. Erasing keeps the order of
// the others, which settles ties when the best bot is chosen.
void GridSetting::RemoveBotList(Bot* _bot) {
    const auto it = std::find_if(CountBotsOnGrid.begin(), CountBotsOnGrid.end(),
                                 [_bot](const Ref<Bot>& b) { return b.get() == _bot; });
    if (it != CountBotsOnGrid.end())
        CountBotsOnGrid.erase(it);
}

void GridSetting::Describe(Fields<GridSetting>& f) {
    f.Field("isPlayerGrid", &GridSetting::isPlayerGrid,
            "True for the player's grid, false for the enemies'.")
        .Field("gridPointPrefab", &GridSetting::gridPointPrefab, "Cell template.")
        .Required()
        .Field("gridX", &GridSetting::gridX, "Cells along world X.")
        .Field("gridZ", &GridSetting::gridZ, "Cells along world Z.")
        .Field("gridSpace", &GridSetting::gridSpace, "Distance between neighbouring cells.")
        .Field("gridOrigin", &GridSetting::gridOrigin,
               "Offset of the first cell from the grid, in cells.")
        .State("CountGridPoint", &GridSetting::CountGridPoint,
               "All cells, in their current shuffled order.")
        .State("CountBotsOnGrid", &GridSetting::CountBotsOnGrid,
               "The bots standing on the grid, in arrival order.")
        .Field("EnemyBotsPrefabsSpawn", &GridSetting::EnemyBotsPrefabsSpawn,
               "Enemy templates, one enemy each; the enemy grid only.");
}

}  // namespace cf
