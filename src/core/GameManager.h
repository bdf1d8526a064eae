#pragma once
#include <string>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/Ref.h"
#include "platform/TemplateRef.h"

namespace cf {

template <class T>
class Fields;
// The phase controllers and bots are named here only: code that uses them includes their own
// headers, so a change to one subsystem does not rebuild every user of the registry.
class Bot;
class BotsController;
class IdleSetting;
class MergeSetting;

// The scene-wide registry: phase flags, the current level's phase controllers and the bot
// catalogue.
class GameManager : public Behaviour {
  public:
    static GameManager* Instance();

    bool isRunnerPart = false;
    bool isMergePart = false;
    bool isIdlePart = false;
    Ref<cf::BotsController> _BotsController;
    Ref<cf::MergeSetting> MergeSetting;
    Ref<cf::IdleSetting> IdleSetting;
    std::vector<TemplateRef<Bot>> AllBots;
    std::vector<TemplateRef<Bot>> charactersFighterLvlUp;
    std::vector<TemplateRef<Bot>> charactersShooterLvlUp;

    GameManager();

    Bot* GetSpawnBot(const std::string& nameBot);
    Bot* GetNewBotToMergeIdle(const Bot& oldBot);
    int GetMaxFighterBots() const { return static_cast<int>(charactersFighterLvlUp.size()); }
    int GetMaxShooterBots() const { return static_cast<int>(charactersShooterLvlUp.size()); }
    void MergeFight();

    static void Describe(Fields<GameManager>& f);
};

}  // namespace cf
