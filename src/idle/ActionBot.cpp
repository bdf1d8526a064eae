/*
 * Runs one park station through its life: for sale, paid, working with a bot, asleep, and working
 * again when a new bot is placed. ActiveTrigger starts one zone routine at a time (pay, place or
 * merge) and StopTrigger ends it and frees the slot for the next zone. The flags isPay,
 * unlockAction and isSleepBot hold the state, and the zones, materials, spectators and props are
 * switched to match. CheckCoin watches a coin pile and decides whether the bot falls asleep when
 * it is gone. GetActionComponents and SetActionComponents turn that state into a record and back.
 */
#include "idle/ActionBot.h"

#include <algorithm>
#include <climits>

#include <fmt/format.h>

#include "core/GameManager.h"
#include "core/GameUI.h"
#include "idle/Caesar.h"
#include "idle/IdleSetting.h"
#include "idle/SpectatorSpawner.h"
#include "platform/Animator.h"
#include "platform/ComponentRegistry.h"
#include "platform/Debug.h"
#include "platform/Engine.h"
#include "platform/Math3D.h"
#include "platform/MeshRenderer.h"
#include "platform/NavMeshAgent.h"
#include "platform/SkinnedMeshRenderer.h"
#include "platform/Template.h"
#include "presentation/AudioManager.h"
#include "presentation/HapticManager.h"

namespace cf {

namespace {
constexpr float kHoldStepSeconds = 0.05f;
constexpr float kFirstPileDelay = 5.3f;
const Vec3 kSmokeAbove(0, 2, 0);
// Stands for "no bot" in the record: GetActionComponents writes it and SetActionComponents tests
// for it, so both must use the same text.
const char* const kEmptyName = "Empty";

// Null until there is a GameManager with an IdleSetting; callers then skip their work instead of
// failing.
IdleSetting* Park() {
    GameManager* gm = GameManager::Instance();
    return gm ? gm->IdleSetting.get() : nullptr;
}
SpectatorSpawner* ParkSpawner() {
    IdleSetting* park = Park();
    return park ? park->SpectatorSpawner.get() : nullptr;
}
// The enum's values serve as positions in _triggersAction, so the order of the zones in that list
// must match the enum: pay, bot, merge.
int Index(TypeTrigger t) {
    return static_cast<int>(t);
}
}  // namespace

// CheckStayBot passes these exact strings to Invoke, so a renamed entry has to be changed there
// too, including the odd spelling of the second.
ActionBot::ActionBot() {
    RegisterMethod("SpawnCoins", [this] { SpawnCoins(); });
    RegisterMethod("StartCheckCoint", [this] { StartCheckCoint(); });
}

void ActionBot::Awake() {
    SetComponent();
}

void ActionBot::OnEnable() {
    if (placeBot)
        placeBot->PlayAnimation(isSleepBot ? std::string("Sleep") : nameAnimation);
    if (unlockAction)
        StayBotAction();
}

// Puts the station in its for-sale state with the full price owing. A later SetActionComponents
// replaces the price, zones and materials chosen here with those of the record.
void ActionBot::SetComponent() {
    // The pay zone keeps the visibility its template gives it.
    ActivateTrigger(Index(TypeTrigger::StayNewBot), false);
    ActivateTrigger(Index(TypeTrigger::MergeBot), false);
    currentValueDelay = maxValueDelay;
    currentPrice = priceActivePlace;
    SetPriceText();
    ChangeMaterials(HologramMaterials);
    if (arrowTutorial)
        arrowTutorial->SetActive(false);
    for (const auto& o : actionBot)
        if (o)
            o->SetActive(false);
}

// An index outside the list or an empty slot is ignored, so a station may lack a zone and the
// callers need no checks of their own.
void ActionBot::ActivateTrigger(int index, bool value) {
    if (index < 0 || static_cast<size_t>(index) >= _triggersAction.size())
        return;
    if (const auto& zone = _triggersAction[static_cast<size_t>(index)])
        zone->gameObject().SetActive(value);
}

void ActionBot::FillTrigger(TypeTrigger zone, int current, int max) {
    const auto i = static_cast<size_t>(Index(zone));
    if (i < _triggersAction.size() && _triggersAction[i])
        _triggersAction[i]->Filling(current, max);
}

// The last pay step can leave the price below zero, say -20; that text is still written, but the
// label is hidden with it.
void ActionBot::SetPriceText() {
    const auto i = static_cast<size_t>(Index(TypeTrigger::PayZone));
    if (i >= _triggersAction.size() || !_triggersAction[i] || !_triggersAction[i]->priceText)
        return;
    Text& label = *_triggersAction[i]->priceText;
    label.SetText(fmt::format("{0}$", currentPrice));
    // Nothing left to pay (or no price at all): no "0$" on the pad.
    label.gameObject().SetActive(currentPrice > 0);
}

// A model may carry either kind of renderer or both, so each is looked up separately.
void ActionBot::ChangeMaterials(const Material& material) {
    for (const auto& model : meshModels) {
        if (!model)
            continue;
        if (auto* mesh = model->GetComponent<MeshRenderer>())
            mesh->SetMaterial(material);
        if (auto* skinned = model->GetComponent<SkinnedMeshRenderer>())
            skinned->SetMaterial(material);
    }
}

// The avatar is stored even when a routine is already running, and that routine then works with
// the new one. The set handle is what keeps a second routine from starting, so calling this
// repeatedly for the same zone is harmless to the running hold or payment.
void ActionBot::ActiveTrigger(Caesar* caesar, TypeTrigger typeTrigger) {
    currentCaesar = caesar;
    if (triggerActionCoroutine)
        return;
    // StartCoroutine can run a routine right to its end before it returns, for example a price
    // covered by a single step. StopTrigger then raises stopCount_ during the call, and the
    // comparison below notices it.
    const std::uint64_t stops = stopCount_;
    RoutineHandle started;
    switch (typeTrigger) {
        case TypeTrigger::PayZone:
            started = StartCoroutine(CheckPay());
            break;
        case TypeTrigger::StayNewBot:
            started = StartCoroutine(CheckStayBot());
            break;
        case TypeTrigger::MergeBot:
            started = StartCoroutine(CheckMergeBot());
            break;
    }
    // A routine that finished its work at once has already stopped itself and cleared the
    // handle; keeping it would block the next zone until the avatar walked out.
    if (stopCount_ == stops)
        triggerActionCoroutine = started;
}

void ActionBot::StopCoinFx() {
    if (currentCaesar)
        currentCaesar->StopCoinFx();
}

// Called by the routines themselves when they finish, so it must cope with stopping the routine it
// is called from; afterwards that routine may no longer use currentCaesar, which is null. The coin
// effect is stopped first because StopCoinFx reaches it through that pointer.
void ActionBot::StopTrigger(TypeTrigger typeTrigger) {
    ++stopCount_;
    StopCoinFx();
    currentCaesar = nullptr;
    if (triggerActionCoroutine) {
        StopCoroutine(triggerActionCoroutine);
        triggerActionCoroutine = RoutineHandle();
    }
    // A partial payment stays; a hold starts over.
    if (typeTrigger == TypeTrigger::StayNewBot || typeTrigger == TypeTrigger::MergeBot) {
        // The bot and merge zones share this one counter, so both bars are refilled together. A
        // hold left with 7 of 20 steps to go starts again from 20.
        currentValueDelay = maxValueDelay;
        FillTrigger(TypeTrigger::StayNewBot, maxValueDelay, maxValueDelay);
        FillTrigger(TypeTrigger::MergeBot, maxValueDelay, maxValueDelay);
    }
}

// Takes countTakeMoney per step until the price is zero or less. Running out of money does not end
// the routine: it looks again each frame and goes on when there is some. The price left survives
// leaving the zone, because StopTrigger does not reset it for the pay zone.
Routine ActionBot::CheckPay() {
    for (;;) {
        GameUI* ui = GameUI::Instance();
        if (!ui || !ui->HasCoins()) {
            // The HUD takes nothing then, and shows the count it has.
            if (ui)
                ui->RemoveCoins(countTakeMoney);
            StopCoinFx();
            co_await NextFrame{};
            continue;
        }
        // The step is taken whole before the test, so with a price of 100 and a step of 30 the
        // values are 70, 40, 10 and -20, and the fourth step pays it off. A station priced 0 still
        // takes one step.
        currentPrice -= countTakeMoney;
        FillTrigger(TypeTrigger::PayZone, currentPrice, priceActivePlace);
        SetPriceText();
        const bool paid = currentPrice <= 0;
        // Paying only opens the zone for placing a bot. unlockAction stays false until
        // SetBotPosition puts one there.
        if (paid) {
            HapticManager::HapticLight();
            ActivateTrigger(Index(TypeTrigger::PayZone), false);
            ActivateTrigger(Index(TypeTrigger::StayNewBot), true);
            ActivateTrigger(Index(TypeTrigger::MergeBot), false);
            isPay = true;
            ChangeMaterials(UnlockMaterials);
        }
        // The step is on disk before the money leaves the profile: an app killed between the
        // two writes keeps a step not paid for, never money spent on nothing.
        SavePark();
        ui->RemoveCoins(countTakeMoney);
        AudioManager::Moment(paid ? AudioManager::StationBought : AudioManager::PayTick);
        if (currentCaesar)
            currentCaesar->ActiveCoinFx();
        if (!paid) {
            co_await WaitSeconds{delayTakeMoney};
            continue;
        }
        StopTrigger(TypeTrigger::PayZone);
        co_return;
    }
}

// Counts the hold down, then takes a bot from the avatar and puts it on the station. The same path
// serves a newly paid station and a sleeping one, whose old bot is replaced.
Routine ActionBot::CheckStayBot() {
    StopCoinFx();
    // Nothing to place: the handle stays set until the avatar leaves a zone.
    if (!currentCaesar || currentCaesar->GetCountBotResource() == 0)
        co_return;
    for (;;) {
        --currentValueDelay;
        FillTrigger(TypeTrigger::StayNewBot, currentValueDelay, maxValueDelay);
        if (currentValueDelay <= 0)
            break;
        co_await WaitSeconds{kHoldStepSeconds};
    }
    // Asked for again after the hold, since the avatar and what it carries can change while the
    // routine waits.
    PlayerBot* bot = currentCaesar ? currentCaesar->GetBotInCaesar() : nullptr;
    if (!bot) {
        // The carried bots were gone by the end of the hold: nothing is placed.
        StopTrigger(TypeTrigger::StayNewBot);
        co_return;
    }
    HapticManager::HapticLight();
    // The old bot must go before StayBotPlace, which overwrites placeBot and with it the station's
    // reference to the sleeper.
    if (isSleepBot && placeBot)
        Engine::Current().scene.Destroy(&placeBot->gameObject());
    if (WaitBarBotUi)
        WaitBarBotUi->ResetBar();
    // isSleepBot still has its old value here, and MoveSpectatorsToPositions depends on it: a
    // woken station sends its present spectators back, a new one spawns them. Clearing the flag
    // earlier would spawn a second crowd.
    StayBotPlace(bot);
    AddObjectAction();
    StayBotAction();
    // The argument has no effect; the arrow goes because StayBotPlace has just set unlockAction.
    ArrowTutorial(false);
    // Given once per station: the flag is set before the delayed calls and goes into the record,
    // so later bots and later sessions do not repeat it.
    if (canFirstSpawnCoins && !isFirstSpawnCoins) {
        isFirstSpawnCoins = true;
        // In this order, so the pile stands before its watch starts.
        Invoke("SpawnCoins", kFirstPileDelay);
        Invoke("StartCheckCoint", kFirstPileDelay);
    }
    isSleepBot = false;
    ActivateTrigger(Index(TypeTrigger::PayZone), false);
    ActivateTrigger(Index(TypeTrigger::StayNewBot), false);
    // No call is needed for a last-level bot: CheckPay, CheckCoin and SetActionComponents turn the
    // merge zone off whenever they open the bot zone.
    if (!CheckIsLastBotNumLvl())
        ActivateTrigger(Index(TypeTrigger::MergeBot), true);
    ResetValueTrigger();
    FillTrigger(TypeTrigger::StayNewBot, maxValueDelay, maxValueDelay);
    // With the bot, the first-pile flag and the full bar.
    SavePark();
    StopTrigger(TypeTrigger::StayNewBot);
}

// Same hold as CheckStayBot, but it starts only if the avatar carries a bot that GetHasBotResource
// accepts for the one on the station. The spectators stay as they are, because the station keeps
// working throughout.
Routine ActionBot::CheckMergeBot() {
    StopCoinFx();
    // Nothing to merge: the handle stays set until the avatar leaves a zone.
    if (!currentCaesar || currentCaesar->GetCountBotResource() == 0 || !placeBot ||
        !currentCaesar->GetHasBotResource(*placeBot))
        co_return;
    for (;;) {
        --currentValueDelay;
        FillTrigger(TypeTrigger::MergeBot, currentValueDelay, maxValueDelay);
        if (currentValueDelay <= 0)
            break;
        co_await WaitSeconds{kHoldStepSeconds};
    }
    HapticManager::HapticLight();
    PlayerBot* merged =
        currentCaesar && placeBot ? currentCaesar->GetNewBotResourceToMerge(*placeBot) : nullptr;
    // No next level came back (the chain ends here): the station keeps its bot, the avatar its
    // carried one.
    if (merged) {
        // Destroyed through placeBot before SetBotPosition points it at the merged bot; the other
        // way round the new bot would be destroyed.
        Engine::Current().scene.Destroy(&placeBot->gameObject());
        SetBotPosition(merged);
        AddObjectAction();
        isSleepBot = false;
        if (WaitBarBotUi)
            WaitBarBotUi->ResetBar();
        SavePark();
    }
    ActivateTrigger(Index(TypeTrigger::PayZone), false);
    ActivateTrigger(Index(TypeTrigger::StayNewBot), false);
    // Tested after the swap, so a merge that reaches the top level closes the zone, and one that
    // does not leaves it open for the next.
    ActivateTrigger(Index(TypeTrigger::MergeBot), !CheckIsLastBotNumLvl());
    ResetValueTrigger();
    FillTrigger(TypeTrigger::MergeBot, maxValueDelay, maxValueDelay);
    StopTrigger(TypeTrigger::MergeBot);
}

// Checked when the call arrives, not when it was scheduled, as the station may have changed during
// the delay.
void ActionBot::StartCheckCoint() {
    if (unlockAction && !isSleepBot)
        StartCoroutine(CheckCoin());
}

// Waits until no coin of the pile is left, then lets the payout bar count it. If TakeNumStayBot
// answers true the bot falls asleep and the spectators leave; otherwise they are set moving again.
// An empty pile counts as collected at once, so SpawnCoins has to run before this starts.
Routine ActionBot::CheckCoin() {
    for (;;) {
        // Collected coins destroy themselves.
        countCoins.erase(std::remove_if(countCoins.begin(), countCoins.end(),
                                        [](const Ref<Coin>& c) { return !c; }),
                         countCoins.end());
        if (countCoins.empty())
            break;
        co_await NextFrame{};
    }
    if (WaitBarBotUi && WaitBarBotUi->TakeNumStayBot()) {
        if (placeBot)
            placeBot->PlayAnimation("Sleep");
        isSleepBot = true;
        MoveSpectatorsToSpawnPositions();
        // unlockAction stays true during sleep. The bot zone is opened so that a new bot can
        // replace the sleeper.
        ActivateTrigger(Index(TypeTrigger::StayNewBot), true);
        ActivateTrigger(Index(TypeTrigger::MergeBot), false);
        SavePark();
        co_return;
    }
    // The bar counted the pile.
    if (WaitBarBotUi)
        SavePark();
    // The loop runs over a copy, so it stays valid even if a spectator's call changes
    // countSpectators. The other spectator loops do the same.
    for (const auto& s : std::vector<Ref<Spectator>>(countSpectators))
        if (s)
            s->StartMove();
}

void ActionBot::SavePark() {
    if (IdleSetting* park = Park())
        park->SaveComponent();
}

// Asks for one coin per spectator, with countGiveMoney as the total: 4 spectators make a pile of 4
// coins. countSpectators must therefore be filled first. The new list replaces the old one, so
// coins left from an earlier pile are no longer watched.
void ActionBot::SpawnCoins() {
    const int countCoin = static_cast<int>(countSpectators.size());
    countCoins =
        spawnCoin ? spawnCoin->SpawnCoins(countCoin, countGiveMoney) : std::vector<Ref<Coin>>{};
    AudioManager::Moment(AudioManager::Payout);
}

// The coins on the ground and the spectators are not part of the record;
// SpawnSpectatorsOnPositions makes them anew for a working station.
IdleComponent ActionBot::GetActionComponents() const {
    IdleComponent record;
    record.unlockAction = unlockAction;
    record.isPay = isPay;
    record.isSleep = isSleepBot;
    record.currentPrice = currentPrice;
    record.nameBot = placeBot ? placeBot->NameBot : kEmptyName;
    record.lastCountTake = WaitBarBotUi ? WaitBarBotUi->GetCountTake() : 0;
    record.isFirstSpawnCoins = isFirstSpawnCoins;
    return record;
}

// Rebuilds the station from its record in a fixed order: flags and price, then the bot, then the
// zones. The bot step may correct the flags, so the zones are chosen only after it. The outcome is
// one of four: working, asleep, paid and waiting for a bot, or for sale.
void ActionBot::SetActionComponents(const IdleComponent& _idleComponent) {
    unlockAction = _idleComponent.unlockAction;
    isPay = _idleComponent.isPay;
    isSleepBot = _idleComponent.isSleep;
    // A price outside what the station asks could never be paid off (or pays out); mended to
    // the nearest the station can hold. A paid station may hold less than 0: the last step of a
    // price that is no multiple of the step takes the whole step.
    const int full = std::max(0, priceActivePlace);
    int lowest = 0;
    if (isPay && countTakeMoney > 0) {
        // Rounds up to whole steps: a price of 100 with a step of 30 gives 129 / 30 = 4 steps, so
        // the lowest price is 100 - 120 = -20, the same value CheckPay ends on.
        const long long steps =
            (static_cast<long long>(full) + countTakeMoney - 1) / countTakeMoney;
        // At least one step is counted because CheckPay takes one even from a price of 0. The sum
        // is done in long long and cut at INT_MIN, so large settings do not overflow int.
        lowest = static_cast<int>(
            std::max<long long>(INT_MIN, full - std::max<long long>(1, steps) * countTakeMoney));
    }
    // An unpaid station is held between 0 and the full price. lowest is never above 0 and full
    // never below it, which keeps the bounds in the order std::clamp needs.
    currentPrice = std::clamp(_idleComponent.currentPrice, lowest, full);
    if (currentPrice != _idleComponent.currentPrice)
        Debug::Log(fmt::format(
            "Station {0}: a stored price of {1} is outside {2} to {3}; it is "
            "mended to {4}",
            gameObject().name, _idleComponent.currentPrice, lowest, full, currentPrice));
    isFirstSpawnCoins = _idleComponent.isFirstSpawnCoins;
    if (WaitBarBotUi)
        WaitBarBotUi->SetCountTake(_idleComponent.lastCountTake);
    SetPriceText();
    FillTrigger(TypeTrigger::PayZone, currentPrice, priceActivePlace);

    // Only a station with a bot placed needs one; a bot made for any other record would stand
    // wherever its template puts it.
    if (unlockAction && _idleComponent.nameBot != kEmptyName) {
        GameManager* gm = GameManager::Instance();
        Bot* spawned = gm ? gm->GetSpawnBot(_idleComponent.nameBot) : nullptr;
        if (auto* bot = dynamic_cast<PlayerBot*>(spawned)) {
            placeBot = bot;
            // A station bot ignores crowd members and traps.
            bot->StopDetect();
        } else if (spawned) {
            // Not a player's bot: no station takes it.
            Engine::Current().scene.Destroy(&spawned->gameObject());
        }
    }
    if (unlockAction && !placeBot) {
        // A working station needs its bot; one that cannot be made leaves the station paid and
        // waiting for a new one.
        Debug::Log(
            fmt::format("Station {0}: no bot \"{1}\" in the catalogue; it waits for a new "
                        "bot",
                        gameObject().name, _idleComponent.nameBot));
        // With isPay set and unlockAction cleared, the code below takes the paid branch and opens
        // the bot zone, so the player does not pay twice.
        unlockAction = false;
        isSleepBot = false;
        isPay = true;
    }

    if (unlockAction) {
        // Comes before the zones because CheckIsLastBotNumLvl reads the level of placeBot.
        SetBotPosition(placeBot.get());
        AddObjectAction();
        ChangeMaterials(UnlockMaterials);
        ActivateTrigger(Index(TypeTrigger::PayZone), false);
        if (isSleepBot) {
            ActivateTrigger(Index(TypeTrigger::StayNewBot), true);
            ActivateTrigger(Index(TypeTrigger::MergeBot), false);
        } else {
            ActivateTrigger(Index(TypeTrigger::StayNewBot), false);
            ActivateTrigger(Index(TypeTrigger::MergeBot), !CheckIsLastBotNumLvl());
            SpawnSpectatorsOnPositions();
        }
        return;
    }
    // The hologram is the starting look; a paid station changes it straight away in the branch
    // below.
    ChangeMaterials(HologramMaterials);
    if (isPay) {
        ChangeMaterials(UnlockMaterials);
        ActivateTrigger(Index(TypeTrigger::PayZone), false);
        ActivateTrigger(Index(TypeTrigger::StayNewBot), true);
    } else {
        ActivateTrigger(Index(TypeTrigger::PayZone), true);
        ActivateTrigger(Index(TypeTrigger::StayNewBot), false);
    }
    ActivateTrigger(Index(TypeTrigger::MergeBot), false);
}

void ActionBot::ArrowTutorial(bool) {
    // Shown exactly while the station has no bot, whatever the caller asks.
    if (arrowTutorial)
        arrowTutorial->SetActive(!unlockAction);
}

void ActionBot::ResetValueTrigger() {
    currentValueDelay = maxValueDelay;
}

// The bot goes first, then the spectators, who come for the station it has just put to work.
void ActionBot::StayBotPlace(PlayerBot* bot) {
    SetBotPosition(bot);
    MoveSpectatorsToPositions();
}

// The single place where a bot becomes the station's own: it sets placeBot and unlockAction
// together, so a station marked as unlocked here has a bot. It leaves isSleepBot to the caller. A
// null bot changes nothing.
void ActionBot::SetBotPosition(PlayerBot* bot) {
    if (!bot)
        return;
    placeBot = bot;
    unlockAction = true;
    // The station holds its bot in place; on the walkable surface its agent would be pushed out
    // of the cut the station's obstacle makes round it.
    if (auto* agent = bot->gameObject().GetComponent<NavMeshAgent>())
        agent->SetEnabled(false);
    Transform& t = bot->transform();
    t.SetParent(&transform(), true);
    if (stayBotPosition) {
        t.SetPosition(stayBotPosition->transform().position());
        // Position is copied in world space but rotation as a local one, so the bot faces as the
        // mark does when the mark is a direct child of the station.
        t.SetLocalRotation(stayBotPosition->transform().localRotation());
    }
    bot->PlayAnimation(nameAnimation);
    ChangeMaterials(UnlockMaterials);
    if (WaitBarBotUi)
        WaitBarBotUi->gameObject().SetActive(true);
    if (navMeshObstacle)
        navMeshObstacle->SetEnabled(true);
    SpawnSmokeFx();
}

// Has to follow each SetBotPosition: the prop hangs from a mount on the bot itself, so a new bot
// means a new parent. Zero position and no rotation put it exactly on the mount.
void ActionBot::AddObjectAction() {
    if (!objAction || !placeBot || !placeBot->GymPushPosition)
        return;
    Transform& t = objAction->transform();
    t.SetParent(&placeBot->GymPushPosition->transform(), true);
    t.SetLocalPosition(Vec3(0));
    t.SetLocalRotation(math::Identity());
}

void ActionBot::SpawnSmokeFx() {
    IdleSetting* park = Park();
    const Template* fx = park ? park->smokeFxPrefab.get() : nullptr;
    if (!fx || !placeBot)
        return;
    // The smoke appears 2 units above the bot, keeps the rotation set in its template and is made
    // a child of the station, not of the bot.
    Engine::Current().scene.Spawn(*fx, placeBot->transform().position() + kSmokeAbove,
                                  math::Euler(fx->root().rotation), &transform());
}

// Reads isSleepBot as it was before the new bot was placed. The cheer is heard when the station
// was not asleep and has at least one spectator.
void ActionBot::MoveSpectatorsToPositions() {
    if (isSleepBot) {
        for (const auto& s : std::vector<Ref<Spectator>>(countSpectators))
            if (s)
                s->StartMove();
        return;
    }
    SpectatorSpawner* spawner = ParkSpawner();
    if (spawner && spectatorsPoints)
        countSpectators = spawner->SpawnSpectatorsInSpawner(*spectatorsPoints);
    if (!countSpectators.empty())
        AudioManager::Moment(AudioManager::Cheer);
}

// Used when a record is restored: the spectators are spawned directly on their points. They come
// before the coins because SpawnCoins counts them.
void ActionBot::SpawnSpectatorsOnPositions() {
    SpectatorSpawner* spawner = ParkSpawner();
    if (spawner && spectatorsPoints)
        countSpectators = spawner->SpawnSpectatorsInPoints(*spectatorsPoints);
    if (!isSleepBot)
        SpawnCoins();
}

void ActionBot::MoveSpectatorsToSpawnPositions() {
    for (const auto& s : std::vector<Ref<Spectator>>(countSpectators))
        if (s)
            s->MoveToSpawnPosition();
}

// Levels count from 0: with 5 fighter bots, mergeLevel 4 is the last, as 4 + 1 == 5. A missing
// bot, a missing GameManager or another type answers false, which leaves the merge zone available;
// CheckMergeBot then copes with a merge that gives nothing.
bool ActionBot::CheckIsLastBotNumLvl() const {
    const GameManager* gm = GameManager::Instance();
    if (!placeBot || !gm)
        return false;
    if (placeBot->typeBot == TypeBot::Fight)
        return placeBot->mergeLevel + 1 == gm->GetMaxFighterBots();
    if (placeBot->typeBot == TypeBot::Shoot)
        return placeBot->mergeLevel + 1 == gm->GetMaxShooterBots();
    return false;
}

// A prop without an Animator is simply shown.
void ActionBot::StayBotAction() {
    for (const auto& o : actionBot) {
        if (!o)
            continue;
        o->SetActive(true);
        if (auto* a = o->GetComponent<Animator>())
            a->SetTrigger(nameAnimation);
    }
}

// Required marks the entry just before it. Values entered with State are worked out while the
// station runs; SetComponent, for one, sets currentPrice from priceActivePlace and
// currentValueDelay from maxValueDelay.
void ActionBot::Describe(Fields<ActionBot>& f) {
    f.Field("typeAction", &ActionBot::typeAction, "The station's kind; a label only.")
        .Field("unlockAction", &ActionBot::unlockAction,
               "A bot has been placed: the station works or sleeps.")
        .Field("isPay", &ActionBot::isPay, "The price has been paid in full.")
        .Field("isSleepBot", &ActionBot::isSleepBot, "The station bot is asleep.")
        .Field("countGiveMoney", &ActionBot::countGiveMoney, "Total money of one coin pile.")
        .Field("priceActivePlace", &ActionBot::priceActivePlace, "The station's price.")
        .Field("countTakeMoney", &ActionBot::countTakeMoney, "Money taken per pay step.")
        .Field("delayTakeMoney", &ActionBot::delayTakeMoney, "Seconds between pay steps.")
        .State("currentPrice", &ActionBot::currentPrice, "The part of the price still to pay.")
        .Field("maxValueDelay", &ActionBot::maxValueDelay,
               "Steps of 0.05 s the avatar holds still in the bot or merge zone.")
        .State("currentValueDelay", &ActionBot::currentValueDelay,
               "Steps still to go in the current hold.")
        .Field("canFirstSpawnCoins", &ActionBot::canFirstSpawnCoins,
               "The first bot placed gives a coin pile 5.3 s later.")
        .State("isFirstSpawnCoins", &ActionBot::isFirstSpawnCoins,
               "That first coin pile has been given.")
        .Field("_triggersAction", &ActionBot::_triggersAction,
               "The zones by index: pay, bot, merge.")
        .Field("stayBotPosition", &ActionBot::stayBotPosition, "Where the station bot stands.")
        .Required()
        .Field("placeBot", &ActionBot::placeBot, "The station bot, if the template has one.")
        .Field("spectatorsPoints", &ActionBot::spectatorsPoints, "The station's spectator points.")
        .Required()
        .Field("actionBot", &ActionBot::actionBot,
               "Animated props of the activity, shown while the station works.")
        .Field("objAction", &ActionBot::objAction, "A prop put on the station bot's mount point.")
        .State("currentCaesar", &ActionBot::currentCaesar, "The avatar while it acts on a zone.")
        .Field("nameAnimation", &ActionBot::nameAnimation,
               "Animation trigger of the station's activity.")
        .Field("meshModels", &ActionBot::meshModels,
               "Visible models that take the hologram or unlock material.")
        .Field("UnlockMaterials", &ActionBot::UnlockMaterials,
               "Material of a paid or working station.")
        .Field("HologramMaterials", &ActionBot::HologramMaterials,
               "Material of a station for sale.")
        .Field("WaitBarBotUi", &ActionBot::WaitBarBotUi, "The station's payout bar.")
        .Required()
        .State("countCoins", &ActionBot::countCoins, "The coins of the current pile.")
        .State("countSpectators", &ActionBot::countSpectators, "The station's spectators.")
        .Field("spawnCoin", &ActionBot::spawnCoin, "Lays out the station's coin pile.")
        .Required()
        .Field("navMeshObstacle", &ActionBot::navMeshObstacle,
               "Blocks the walkable surface round a station in use.")
        .Field("arrowTutorial", &ActionBot::arrowTutorial,
               "Tutorial arrow shown while the station has no bot.")
        .State("triggerActionCoroutine", &ActionBot::triggerActionCoroutine,
               "The running zone routine.");
}

}  // namespace cf
