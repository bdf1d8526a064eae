/*
 * Turns trigger contacts into crowd membership. Touching an object tagged BotPlayer makes a
 * recruit join, and joining gives it that same tag, so it can recruit the next bot in turn.
 * Touching a trap kills the bot and takes it off the crowd list. The two flags stop a contact from
 * repeating a step already done.
 */
#include "bots/PlayerBot.h"

#include "core/GameManager.h"
#include "persistence/GameData.h"
#include "platform/ComponentRegistry.h"
#include "platform/physics/Collider.h"
#include "presentation/AudioManager.h"
#include "presentation/HapticManager.h"
#include "presentation/WorldFeel.h"
#include "runner/BotsController.h"

namespace cf {

namespace {
BotsController* Crowd() {
    GameManager* gm = GameManager::Instance();
    return gm ? gm->_BotsController.get() : nullptr;
}
}  // namespace

PlayerBot::PlayerBot() {
    RegisterMethod("StopDetect", [this] { StopDetect(); });
}

void PlayerBot::StopDetect() {
    // Sets the same flags that joining and dying set, so the trigger guards hold without touching
    // the crowd list or the tag.
    isAddToList = true;
    isRemoveToList = true;
}

void PlayerBot::Start() {
    // A starting member joins without being touched, which also sets isAddToList, so later contact
    // with its neighbours does not add it again.
    if (isStartBot)
        AddToStack();
    Bot::Start();
}

void PlayerBot::OnTriggerEnter(Collider& other) {
    if (other.CompareTag(GameData::BotPlayer)) {
        if (isAddToList)
            return;
        AddToStack();
    }
    if (other.CompareTag(GameData::Trap) && !isRemoveToList)
        RemoveInStack();
}

void PlayerBot::AddToStack() {
    isAddToList = true;
    gameObject().tag = GameData::BotPlayer;
    // Starting members run when the whole crowd starts.
    if (!isStartBot)
        PlayAnimation("Run");
    HapticManager::HapticLight();
    if (!isStartBot)
        AudioManager::Moment(AudioManager::Recruit);
    if (BotsController* crowd = Crowd())
        crowd->AddBotToList(this);
}

void PlayerBot::RemoveInStack() {
    HapticManager::HapticMedium();
    AudioManager::Moment(AudioManager::TrapKill);
    WorldFeel::Kill(transform().position());
    WorldFeel::Shake(WorldFeel::TrapKill);
    isRemoveToList = true;
    // Dropping the BotPlayer tag keeps the body from recruiting bots that touch it.
    gameObject().tag = GameData::BotDeath;
    ChangeMaterials(GetMaterial(0));
    PlayAnimation("Death");
    // The dead bot stays where it fell while the crowd runs on.
    if (BotsController* crowd = Crowd())
        crowd->RemoveBotList(this);
}

void PlayerBot::Describe(Fields<PlayerBot>& f) {
    f.Base<Bot>()
        .Field("isStartBot", &PlayerBot::isStartBot,
               "A member of the crowd from the level's start.")
        .State("isAddToList", &PlayerBot::isAddToList,
               "Joined the crowd, or no longer reacts to crowd members.")
        .State("isRemoveToList", &PlayerBot::isRemoveToList,
               "Died on a trap, or no longer reacts to traps.");
}

}  // namespace cf
