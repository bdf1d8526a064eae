/*
 * Runs a level from spawn to result. Start, RetartLevel and NextLevel all lead to SpawnLocation,
 * which resets the phase flags and HUD, replaces the level copy and holds the start button until
 * Update sees the copy's first activations done. StartLevel then opens the runner part, and
 * GameOver closes the level once: a loss shows the restart button, a win advances the profile and
 * goes straight to NextLevel. Progress and the current copy live in GameData, while levelReady_,
 * spawnFrame_ and isGameOver tie the steps together here.
 */
#include "core/GameCore.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/GameInput.h"
#include "core/GameManager.h"
#include "core/GameUI.h"
#include "idle/Caesar.h"
#include "idle/IdleSetting.h"
#include "persistence/GameData.h"
#include "persistence/PimGen.h"
#include "platform/CameraShaker.h"
#include "platform/ComponentRegistry.h"
#include "platform/Debug.h"
#include "platform/Engine.h"
#include "platform/Instance.h"
#include "platform/Saturating.h"
#include "platform/Template.h"
#include "platform/Time.h"
#include "presentation/GameCamera.h"
#include "presentation/HapticManager.h"
#include "runner/BotsController.h"

namespace cf {

GameCore* GameCore::Instance() {
    return cf::Instance<GameCore>::Get();
}

GameCore::GameCore() {
    RegisterMethod("SpawnLocation", [this] { SpawnLocation(); });
    RegisterMethod("StartLevel", [this] { StartLevel(); });
    RegisterMethod("RetartLevel", [this] { RetartLevel(); });
    RegisterMethod("NextLevel", [this] { NextLevel(); });
    // The argument arrives as text. Anything but the two exact words is refused with false before
    // the level is touched, so a mistyped binding cannot end it as a win.
    RegisterMethod("GameOver", [this](const std::string& playerLoser) {
        if (playerLoser != "true" && playerLoser != "false")
            return false;
        GameOver(playerLoser == "true");
        return true;
    });
}

void GameCore::Start() {
    isGameOver = false;
    SpawnLocation();
}

namespace {
// Walks the tree depth first. Inactive objects, with all below them, and disabled behaviours are
// passed over: they get no Start until switched on, so waiting for them would hold the level back.
bool AllStarted(const GameObject& o) {
    if (!o.activeInHierarchy())
        return true;
    for (const Behaviour* b : o.behaviours())
        if (b->isActiveAndEnabled() && !b->started())
            return false;
    for (const Transform* c : o.transform().children())
        if (!AllStarted(c->gameObject()))
            return false;
    return true;
}
}  // namespace

bool GameCore::LevelStarted() const {
    const GameData* data = GameData::Instance();
    // With no profile or no level copy there is nothing to wait for, which counts as started and
    // lets Update free the button.
    return !data || !data->CurrentLvl || AllStarted(*data->CurrentLvl);
}

void GameCore::HideRunnerHint() {
    GameUI* ui = GameUI::Instance();
    if (!ui || ui->Tutorials.empty() || !ui->Tutorials[0] || !ui->Tutorials[0]->activeSelf())
        return;
    // The hint holds the game still until the first drag; a level that ends or is rebuilt
    // under it must not stay held.
    ui->ActiveTutorials(0, false);
    Time::SetTimeScale(1);
}

// levelReady_ makes this run to its end once per spawn. For a spawn in frame 100, frames 100 and
// 101 wait on LevelStarted, and frame 102 goes ahead without asking.
void GameCore::Update() {
    if (levelReady_)
        return;
    // By the frame after the spawn's, step 3 has started whatever the level holds; a behaviour
    // that somehow missed its turn must not keep the level from ever starting.
    if (Time::frameCount() < spawnFrame_ + 2 && !LevelStarted())
        return;
    levelReady_ = true;
    if (GameUI* ui = GameUI::Instance())
        ui->EnableButton(0, true);
    // Ends the hold SpawnLocation put on haptics; the two calls must stay paired.
    HapticManager::HoldForLevelLoad(false);
}

// Works out the index SpawnLocation would use but does not store it, since a refused level must
// leave the profile as it is. With 5 templates, a stored 5 or -1 both read as 0.
bool GameCore::NextLevelReadable(const GameData& data) const {
    const int count = static_cast<int>(data.levelsPrefab.size());
    int index = data.userData.levelNumPrefab;
    if (index < 0 || index >= count)
        index = 0;  // as SpawnLocation brings it back
    // The index is in range or 0 by now, so reaching count here means the list is empty.
    if (index >= count || !data.levelsPrefab[static_cast<size_t>(index)])
        return true;  // nothing to read: SpawnLocation says so
    // A level is read when first played. One whose data is bad is not played: its problems go
    // to the log, and what is on the screen stays as it is.
    const Template& t = *data.levelsPrefab[static_cast<size_t>(index)].get();
    std::string why;
    if (Engine::Current().templates.Ready(t, &why))
        return true;
    Debug::Log(
        fmt::format("Level template {} ({}) cannot be played:\n{}", index, TemplatePath(t), why));
    // Counts line breaks, not lines: three problems on three lines hold two breaks, so the notice
    // shows the first and says "and 2 more".
    const size_t lines = static_cast<size_t>(std::count(why.begin(), why.end(), '\n'));
    Engine::Current().notices.Post(
        "A level could not be loaded",
        lines ? fmt::format("{} and {} more", why.substr(0, why.find('\n')), lines) : why);
    return false;
}

// The readability check comes before any change made here, so a refused level leaves the flags,
// the held button and the current copy alone.
void GameCore::SpawnLocation() {
    GameManager* gm = GameManager::Instance();
    GameUI* ui = GameUI::Instance();
    GameData* data = GameData::Instance();
    if (data && !NextLevelReadable(*data))
        return;

    // A tap on start that lands before the new level's first activations would start a level
    // whose crowd has not yet gathered, and lose it in the same frame.
    levelReady_ = false;
    spawnFrame_ = Time::frameCount();
    if (ui)
        ui->EnableButton(0, false);
    HapticManager::HoldForLevelLoad(true);
    isGameOver = false;
    if (gm)
        gm->isIdlePart = gm->isRunnerPart = gm->isMergePart = false;
    if (ui) {
        if (ui->Joystick)
            ui->Joystick->gameObject().SetActive(false);
        ui->ActiveLvlBar(true);
    }
    HideRunnerHint();
    if (CameraShaker* shaker = CameraShaker::Instance())
        shaker->Clear();
    if (GameCamera* cam = GameCamera::Instance())
        cam->StopAllAction();
    // Adding 0 changes no money but still rewrites the coin label from the profile.
    if (ui)
        ui->AddCoins(0);
    if (!data)
        return;
    const int count = static_cast<int>(data->levelsPrefab.size());
    // A negative stored index (a damaged or edited profile) would leave no level to play at every
    // start, for good; it is brought back like one past the end.
    if (data->userData.levelNumPrefab < 0) {
        Debug::Log(fmt::format("Level template index {} is below 0; playing template 0",
                               data->userData.levelNumPrefab));
        data->userData.levelNumPrefab = 0;
        data->SaveUserData();
    } else if (data->userData.levelNumPrefab >= count) {
        data->userData.levelNumPrefab = 0;
        data->SaveUserData();
    }
    // Needed at each spawn even if the number is the same, because it also clears the level's coin
    // total and hides the loss banner.
    if (ui)
        ui->ChangeLvlNum(data->userData.level);
    if (data->CurrentLvl)
        Engine::Current().scene.Destroy(data->CurrentLvl.get());
    // An empty template list has no level to spawn.
    const int index = data->userData.levelNumPrefab;
    if (index < 0 || index >= count || !data->levelsPrefab[static_cast<size_t>(index)]) {
        Debug::Log(fmt::format("No level template at index {}", index));
        // Cleared so that LevelStarted has no copy to look at.
        data->CurrentLvl = nullptr;
        return;
    }
    data->CurrentLvl =
        Engine::Current().scene.Spawn(*data->levelsPrefab[static_cast<size_t>(index)].get());
}

void GameCore::StartLevel() {
    HapticManager::HapticMedium();
    // GameOver adds to the attempt count only after its own report, so the start and the result of
    // a try carry the same attempt number.
    GAStart();
    if (GameUI* ui = GameUI::Instance())
        ui->ActiveButton(0, false);
    if (GameInput* input = GameInput::Instance())
        input->ActivateController();
    GameManager* gm = GameManager::Instance();
    if (gm && gm->_BotsController)
        gm->_BotsController->ActiveMove();
    if (gm)
        gm->isRunnerPart = true;
}

void GameCore::GameOver(bool playerLoser) {
    // The first result counts; a second call for the same level would add another attempt and
    // could advance the profile again. SpawnLocation lowers the flag, so after a win it is
    // normally down again before this method returns.
    if (isGameOver)
        return;
    isGameOver = true;
    if (GameInput* input = GameInput::Instance(); input && input->touchHandleCoroutine)
        input->StopCoroutine(input->touchHandleCoroutine);
    GameUI* ui = GameUI::Instance();
    if (ui && ui->Joystick)
        ui->Joystick->gameObject().SetActive(false);
    // Done for both outcomes and before NextLevel, which replaces the level these controllers
    // belong to.
    if (GameManager* gm = GameManager::Instance(); gm && gm->IdleSetting) {
        if (gm->IdleSetting->CaeserBot)
            gm->IdleSetting->CaeserBot->StopIdle();
        gm->IdleSetting->SaveComponent();
    }
    GameData* data = GameData::Instance();
    if (playerLoser) {
        HapticManager::HapticGameOver();
        Button::Run(onLevelFailed, "GameCore onLevelFailed");
        GAFailed();
        if (data) {
            data->userData.attempt = SaturatingAdd(data->userData.attempt, 1);
            data->SaveUserData();
        }
        // On a win this is left to SpawnLocation.
        HideRunnerHint();
        if (ui)
            ui->ActiveButton(1, true);
        return;
    }
    HapticManager::HapticLevelPassed();
    Button::Run(onLevelPassed, "GameCore onLevelPassed");
    // Reported before the counters move, so the event names the level just played: with level 7
    // and attempt 3 stored it sends 7 and 3, and the profile then goes to 8 and 4.
    GAPassed();
    if (data) {
        data->userData.attempt = SaturatingAdd(data->userData.attempt, 1);
        data->SaveUserData();
        // May step past the last template: with 5 of them, a win on index 4 stores 5, which
        // SpawnLocation turns into 0 while the level number goes on rising.
        data->userData.levelNumPrefab = SaturatingAdd(data->userData.levelNumPrefab, 1);
        data->SaveUserData();
        data->userData.level = SaturatingAdd(data->userData.level, 1);
        data->SaveUserData();
    }
    NextLevel();
}

// A loss does not move the stored index, so the same template is spawned again. Button 0 is shown
// here but takes no taps until Update frees it.
void GameCore::RetartLevel() {
    HapticManager::HapticMedium();
    if (GameUI* ui = GameUI::Instance()) {
        ui->ActiveButton(1, false);
        ui->ActiveButton(0, true);
    }
    SpawnLocation();
}

void GameCore::NextLevel() {
    HapticManager::HapticMedium();
    if (GameUI* ui = GameUI::Instance()) {
        ui->ActiveButton(2, false);
        ui->ActiveButton(0, true);
    }
    SpawnLocation();
}

namespace {
// Sends the same two numbers to the event, the trace and the log; both are 0 without a profile.
// The text is checked only at run time, so it must be a valid format that uses no argument beyond
// {0} and {1}.
void Report(void (*fire)(int, int), const char* line) {
    GameData* data = GameData::Instance();
    const int level = data ? data->userData.level : 0;
    const int attempt = data ? data->userData.attempt : 0;
    fire(level, attempt);
    Engine::Current().trace.Emit("level_report",
                                 {{"text", fmt::format(fmt::runtime(line), level, attempt)}});
    Debug::Log(fmt::format(fmt::runtime(line), level, attempt));
}
}  // namespace

void GameCore::GAStart() {
    Report(&PimGen::FireRoundStartEvent, "pim_lvl_started ({0}, {1})");
}
void GameCore::GAFailed() {
    Report(&PimGen::FireRoundFailEvent, "pim_lvl_faild ({0}, {1})");
}
void GameCore::GAPassed() {
    Report(&PimGen::FireRoundEndEvent, "pim_lvl_completed ({0}, {1})");
}

void GameCore::Describe(Fields<GameCore>& f) {
    f.Field("onLevelFailed", &GameCore::onLevelFailed,
            "Calls when a level is lost: {\"target\": object, \"component\": type, "
            "\"method\": name}.")
        .Field("onLevelPassed", &GameCore::onLevelPassed,
               "Calls when a level is passed, before the next one is spawned.")
        .State("isGameOver", &GameCore::isGameOver, "The current level has ended.");
}

}  // namespace cf
