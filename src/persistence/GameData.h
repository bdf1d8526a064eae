/*
 * Keeps the player profile in memory and writes the whole record to disk whenever one of its
 * setters is called. Getters read straight from userData, while the setters of saved values go
 * through Set, which assigns and then calls SaveUserData. OnEnable starts the services and fills
 * userData from the file, so profile values read before it are the defaults. The running score
 * stays outside the record and is not saved.
 */
#pragma once
#include <string>
#include <vector>

#include "persistence/UserData.h"
#include "platform/Behaviour.h"
#include "platform/GameObject.h"
#include "platform/Ref.h"
#include "platform/TemplateRef.h"

namespace cf {

template <class T>
class Fields;

// Owns the live player profile, the level templates and the current level copy.
class GameData : public Behaviour {
  public:
    static GameData* Instance();

    static inline const std::string BotIdle = "BotIdle";
    static inline const std::string BotPlayer = "BotPlayer";
    static inline const std::string BotEnemy = "BotEnemy";
    static inline const std::string BotDeath = "BotDeath";
    static inline const std::string Trap = "Trap";
    static inline const std::string Caesar = "Caesar";

    UserData userData;
    // SaveUserData copies this into the record's dataVersion before writing, replacing what was
    // there.
    int USER_DATA_VERSION = 0;
    std::vector<TemplateRef<GameObject>> levelsPrefab;
    Ref<GameObject> CurrentLvl;

    void SaveUserData();

    int Level() const { return userData.level; }
    void Level(int value) { Set(userData.level, value); }
    int Zone() const { return userData.zone; }
    void Zone(int value) { Set(userData.zone, value); }
    int BestScore() const { return userData.bestScore; }
    void BestScore(int value) { Set(userData.bestScore, value); }
    int Attempt() const { return userData.attempt; }
    void Attempt(int value) { Set(userData.attempt, value); }
    bool Sound() const { return userData.sound; }
    void Sound(bool value) { Set(userData.sound, value); }
    bool Vibration() const { return userData.vibration; }
    void Vibration(bool value) { Set(userData.vibration, value); }
    int Money() const { return userData.money; }
    void Money(int value) { Set(userData.money, value); }
    int LevelNumPrefabs() const { return userData.levelNumPrefab; }
    void LevelNumPrefabs(int value) { Set(userData.levelNumPrefab, value); }
    int CountShowTutorRunner() const { return userData.countShowTutorRunner; }
    void CountShowTutorRunner(int value) { Set(userData.countShowTutorRunner, value); }
    int CountShowTutorMerge() const { return userData.countShowTutorMerge; }
    void CountShowTutorMerge(int value) { Set(userData.countShowTutorMerge, value); }
    int Score() const { return score_; }
    void Score(int value) { score_ = value; }

    void OnEnable() override;
    void OnApplicationPause(bool pause) override;

    static void Describe(Fields<GameData>& f);

  private:
    // The field is assigned before the save, so the file gets the new value. There is no test for
    // an unchanged value: setting money and then level writes the file twice, and setting the same
    // money again writes it once more.
    template <class M>
    void Set(M& field, M value) {
        field = value;
        SaveUserData();
    }
    void LoadUserData();
    // It is not part of UserData, so it starts at 0 with each new GameData object.
    int score_ = 0;
};

}  // namespace cf
