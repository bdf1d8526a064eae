#include "persistence/GameData.h"

#include "persistence/PimGen.h"
#include "persistence/SettingsUtils.h"
#include "platform/ComponentRegistry.h"
#include "platform/Instance.h"

namespace cf {

GameData* GameData::Instance() {
    return cf::Instance<GameData>::Get();
}

void GameData::SaveUserData() {
    userData.dataVersion = USER_DATA_VERSION;
    PimGen::SaveUserData(UserData::USER_DATA_KEY, userData);
}

void GameData::OnEnable() {
    PimGen::Init();
    LoadUserData();
}

void GameData::LoadUserData() {
    // After a power cut the profile and the park load as of one moment.
    Engine::Current().storage.KeepTogether(SettingsUtils::SavedTogether());
    std::optional<UserData> loaded = PimGen::GetUserData<UserData>(UserData::USER_DATA_KEY);
    // A data folder that cannot be written would make "save, then load again" spin for ever;
    // after a few tries the game goes on with the record in memory.
    for (int tries = 0; !loaded && tries < 3; ++tries) {
        SaveUserData();
        loaded = PimGen::GetUserData<UserData>(UserData::USER_DATA_KEY);
    }
    if (!loaded)
        return;
    const UserData& d = *loaded;
    // Every value is copied before the one save: a save after each copy would put a file with
    // the new player's money and level on disk until the last copy, and an app killed then
    // would keep it.
    for (int UserData::*field : {&UserData::countShowTutorMerge, &UserData::countShowTutorRunner,
                                 &UserData::money, &UserData::levelNumPrefab, &UserData::level,
                                 &UserData::zone, &UserData::bestScore, &UserData::attempt})
        userData.*field = d.*field;
    userData.sound = d.sound;
    userData.vibration = d.vibration;
    SaveUserData();
}

void GameData::OnApplicationPause(bool pause) {
    if (pause)
        return;
    SocialService& social = *Engine::Current().services.social;
    if (social.IsInitialized())
        social.ActivateApp();
    else
        social.Init([] { Engine::Current().services.social->ActivateApp(); }, nullptr);
}

void GameData::Describe(Fields<GameData>& f) {
    f.State("userData", &GameData::userData, "The live player profile.")
        .State("USER_DATA_VERSION", &GameData::USER_DATA_VERSION, "Version stamped at every save.")
        .State("Score", &GameData::score_, "Score kept in memory only.")
        .Field("levelsPrefab", &GameData::levelsPrefab, "Level templates in play order.")
        .State("CurrentLvl", &GameData::CurrentLvl, "The spawned copy of the current level.");
}

}  // namespace cf
