/*
 * Runs the idle park as a whole: it builds the walkable surface, restores the stations from a JSON
 * file and writes them back. Startup sets the paths, publishes the controller, loads, saves once
 * and then hides the park. A flag set at the end of the load holds back earlier saves, so template
 * state cannot replace stored progress. Later the avatar calls in to bring up the joystick and
 * mark the park as the active part of the game.
 */
#include "idle/IdleSetting.h"

#include <fmt/format.h>

#include "core/GameManager.h"
#include "core/GameUI.h"
#include "idle/ActionBot.h"
#include "idle/Caesar.h"
#include "idle/JsonSave.h"
#include "idle/SpectatorSpawner.h"
#include "persistence/GameData.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/JsonRecord.h"

namespace cf {

namespace {
// Levels up to 2 keep the tutorial pointers; from level 3 on PointersAnimation hides them.
constexpr int kLastPointerLevel = 2;
}  // namespace

IdleSetting::IdleSetting() {
    RegisterMethod("BakedNav", [this] { BakedNav(); });
    RegisterMethod("ClearNav", [this] { ClearNav(); });
    RegisterMethod("SaveComponent", [this] { SaveComponent(); });
    RegisterMethod("PointersAnimation", [this] { PointersAnimation(); });
    RegisterMethod("ActiveIdlePart", [this] { ActiveIdlePart(); });
}

// The paths have to be ready before Start, which loads and saves through them.
void IdleSetting::Awake() {
    folderPath = Storage::persistentDataPath() + "/idlePart";
    filePath = folderPath + "/IDLE_COMPONENT.json";
}

void IdleSetting::Start() {
    // First: restoring stations spawns spectators and smoke, which look for this controller.
    if (GameManager* gm = GameManager::Instance())
        gm->IdleSetting = this;
    BakedNav();
    LoadComponent();
    // Writes back what was just loaded, so a first run gets a file made from the template and a
    // file with too few records is filled up.
    SaveComponent();
    if (GameUI* ui = GameUI::Instance())
        joystick = ui->Joystick;
    // Comes last, so that the surface is built and the stations are restored while the park is
    // still active.
    gameObject().SetActive(false);
}

// Saves on gaining and on losing focus alike; a call before the load is done ends at the guard in
// SaveComponent.
void IdleSetting::OnApplicationFocus(bool) {
    SaveComponent();
}

void IdleSetting::BakedNav() {
    if (!navMeshSurface)
        return;
    // The old data goes first, so the new surface replaces it instead of being added to it.
    navMeshSurface->RemoveData();
    navMeshSurface->BuildNavMesh();
}

void IdleSetting::ClearNav() {
    if (navMeshSurface)
        navMeshSurface->RemoveData();
}

void IdleSetting::LoadComponent() {
    Storage& storage = Engine::Current().storage;
    Log& log = Engine::Current().log;
    std::string error;
    std::optional<JsonSave> save;
    // A file that does not parse is kept aside and its last good copy taken (Storage::ReadSave);
    // without one the stations keep their template state.
    const auto text = storage.ReadSave(
        filePath,
        [&](const std::string& t, std::string* why) {
            // Parsing doubles as the validity check: the storage learns whether the text is
            // usable, and the parsed result stays in save for the code below.
            save = JsonRecord::FromJson<JsonSave>(t, why);
            return save.has_value();
        },
        &error);
    if (text && save) {
        const auto& records = save->_IdleComponents;
        if (records.size() < countActions.size())
            log.Write(fmt::format(
                "The idle park file holds {} station records for {} stations; the others "
                "keep their template state",
                records.size(), countActions.size()));
        // Records pair with stations by position alone, so new stations belong at the end of
        // countActions. With 3 records for 5 stations, the first three are restored; records
        // beyond the last station are ignored.
        for (size_t i = 0; i < countActions.size() && i < records.size(); ++i)
            if (countActions[i])
                countActions[i]->SetActionComponents(records[i]);
    } else if (!error.empty()) {
        log.Write("The idle park file could not be read; the park starts from its template");
    } else if (!storage.CreateFolder(folderPath, &error)) {
        log.Write("Could not create the idle park folder: " + error);
    }
    // Set on every path, a failed read included, so that a park started from its template can be
    // saved from now on.
    isLoadProgress = true;
}

void IdleSetting::SaveComponent() {
    if (!isLoadProgress)
        return;
    JsonSave save;
    for (const auto& station : countActions)
        if (station)
            save._IdleComponents.push_back(station->GetActionComponents());
    Storage& storage = Engine::Current().storage;
    std::string error;
    // The write is tried only if the folder exists or could be made; either failure leaves its
    // reason in error for the one report.
    if (!storage.CreateFolder(folderPath, &error) ||
        !storage.WriteText(filePath, JsonRecord::ToJson(save, true), &error))
        storage.ReportSaveFailure("Could not save the idle park: " + error);
}

// Without game data the level is unknown and the pointers stay as they are.
void IdleSetting::PointersAnimation() {
    const GameData* data = GameData::Instance();
    if (pointersTutorial && data && data->userData.level > kLastPointerLevel)
        pointersTutorial->SetActive(false);
}

void IdleSetting::ActiveIdlePart() {
    if (joystick) {
        joystick->gameObject().SetActive(true);
        // Clears input left from earlier use, so the avatar does not set off by itself when its
        // joystick loop starts.
        joystick->ResetInput();
    }
    if (GameManager* gm = GameManager::Instance())
        gm->isIdlePart = true;
}

// The order of countActions is part of the file format, because the records carry no station name.
void IdleSetting::Describe(Fields<IdleSetting>& f) {
    f.Field("navMeshSurface", &IdleSetting::navMeshSurface, "The park's walkable surface.")
        .Required()
        .Field("countActions", &IdleSetting::countActions,
               "The stations, in the order of their records in the file.")
        .State("joystick", &IdleSetting::joystick, "The HUD's joystick, taken at start.")
        .Field("CaeserBot", &IdleSetting::CaeserBot, "The park's avatar.")
        .Required()
        .Field("SpectatorSpawner", &IdleSetting::SpectatorSpawner, "The park's spectator spawner.")
        .Required()
        .Field("smokeFxPrefab", &IdleSetting::smokeFxPrefab,
               "Smoke spawned when a bot is placed on a station.")
        .Field("pointersTutorial", &IdleSetting::pointersTutorial,
               "Tutorial pointers of the first levels.")
        .State("filePath", &IdleSetting::filePath, "The idle park file.")
        .State("folderPath", &IdleSetting::folderPath, "Folder of the idle park file.")
        .State("isLoadProgress", &IdleSetting::isLoadProgress,
               "The load has finished; saves are refused before.");
}

}  // namespace cf
