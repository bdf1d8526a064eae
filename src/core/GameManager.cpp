/*
 * Holds the phase flags and controllers that other classes look up, and creates bots from
 * templates. Merging finds the old bot's place in the chain for its kind, takes the name of the
 * next entry and spawns the catalogue bot of that name. A chain entry therefore yields a bot only
 * if AllBots has a template with the same NameBot.
 */
#include "core/GameManager.h"

#include "bots/Bot.h"
#include "core/GameUI.h"
#include "idle/IdleSetting.h"
#include "merge/MergeSetting.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/Instance.h"
#include "platform/Json.h"
#include "platform/Template.h"
#include "runner/BotsController.h"

namespace cf {

namespace {
// Reads the name from the template's own data, so nothing is spawned just to compare names. An
// unset reference or a field that is not a string gives "".
std::string NameBotOf(const TemplateRef<Bot>& t) {
    if (!t)
        return "";
    const auto v = t.get()->RootField(typeid(Bot), "NameBot");
    return v.is_string() ? v.get<std::string>() : "";
}
int MergeLevelOf(const TemplateRef<Bot>& t) {
    if (!t)
        return -1;
    const auto v = t.get()->RootField(typeid(Bot), "mergeLevel");
    // The -1 fallback keeps an unreadable entry from matching a bot whose level is 0 or more.
    return v.is_number_integer() ? v.get<int>() : -1;
}
}  // namespace

GameManager* GameManager::Instance() {
    return cf::Instance<GameManager>::Get();
}

GameManager::GameManager() {
    RegisterMethod("MergeFight", [this] { MergeFight(); });
}

// The first match in list order wins, so a later entry with a duplicate name is never spawned.
// Returns nullptr when no name matches or the spawn gives no Bot.
Bot* GameManager::GetSpawnBot(const std::string& nameBot) {
    for (const auto& entry : AllBots) {
        if (!entry || NameBotOf(entry) != nameBot)
            continue;
        GameObject* copy = Engine::Current().scene.Spawn(*entry.get());
        return copy ? copy->GetComponent<Bot>() : nullptr;
    }
    return nullptr;
}

// Spawns the next bot in the chain and leaves oldBot in place for the caller to deal with. Returns
// nullptr for other kinds, at the top of the chain or when no entry matches.
Bot* GameManager::GetNewBotToMergeIdle(const Bot& oldBot) {
    const std::vector<TemplateRef<Bot>>* chain = nullptr;
    if (oldBot.typeBot == TypeBot::Fight)
        chain = &charactersFighterLvlUp;
    else if (oldBot.typeBot == TypeBot::Shoot)
        chain = &charactersShooterLvlUp;
    else
        return nullptr;
    // In a chain of 4, a bot of level 3 is already at the top. This relies on levels counting from
    // 0 without gaps.
    if (oldBot.mergeLevel + 1 == static_cast<int>(chain->size()))
        return nullptr;
    // The entry is found by its template's mergeLevel, not by position: a level 1 bot stops at the
    // entry that says 1, and the one after it supplies the name.
    for (size_t i = 0; i < chain->size(); ++i) {
        if (MergeLevelOf((*chain)[i]) != oldBot.mergeLevel)
            continue;
        if (i + 1 >= chain->size())
            return nullptr;
        return GetSpawnBot(NameBotOf((*chain)[i + 1]));
    }
    return nullptr;
}

void GameManager::MergeFight() {
    if (GameUI* ui = GameUI::Instance())
        ui->ActiveButton(3, false);
    if (MergeSetting)
        MergeSetting->GoFight();
}

void GameManager::Describe(Fields<GameManager>& f) {
    f.State("isRunnerPart", &GameManager::isRunnerPart, "The runner part is in progress.")
        .State("isMergePart", &GameManager::isMergePart, "The merge board is open.")
        .State("isIdlePart", &GameManager::isIdlePart, "The idle part is in progress.")
        .State("_BotsController", &GameManager::_BotsController,
               "Crowd controller of the current level.")
        .State("MergeSetting", &GameManager::MergeSetting, "Merge board of the current level.")
        .State("IdleSetting", &GameManager::IdleSetting,
               "Idle park controller of the current level.")
        .Field("AllBots", &GameManager::AllBots,
               "Bot catalogue: one template per bot kind, by NameBot.")
        .Field("charactersFighterLvlUp", &GameManager::charactersFighterLvlUp,
               "Merge chain of the melee kind; entry i has merge level i.")
        .Field("charactersShooterLvlUp", &GameManager::charactersShooterLvlUp,
               "Merge chain of the shooter kind; entry i has merge level i.");
}

}  // namespace cf
