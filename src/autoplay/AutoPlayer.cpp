/*
 * Plays the game one frame at a time and keeps a record of each level it plays. Act first lets
 * TrackLevel open or close the current run, then either taps a shown button or hands the frame to
 * the runner, merge or park helper, as GameManager's flags say. Closed runs wait in finished_
 * until TakeFinished empties it, while Abandon hands its run straight to the caller.
 */
#include "autoplay/AutoPlayer.h"

#include "core/GameManager.h"
#include "core/GameUI.h"
#include "persistence/GameData.h"
#include "platform/Button.h"
#include "platform/Engine.h"
#include "platform/Time.h"

namespace cf {

namespace {

constexpr int kLookAtButton = 20;  // frames a player takes to see a button and tap it

}  // namespace

AutoPlayer::AutoPlayer(std::uint32_t seed) : random_(seed) {}

std::vector<LevelRun> AutoPlayer::TakeFinished() {
    std::vector<LevelRun> out;
    out.swap(finished_);
    return out;
}

bool AutoPlayer::ButtonShown(int index) const {
    GameUI* ui = GameUI::Instance();
    if (!ui || index < 0 || static_cast<size_t>(index) >= ui->Buttons.size())
        return false;
    GameObject* o = ui->Buttons[static_cast<size_t>(index)].get();
    const Button* b = o ? o->GetComponent<Button>() : nullptr;
    return b && b->interactable && o->activeInHierarchy();
}

bool AutoPlayer::PressButton(int index) {
    if (!ButtonShown(index))
        return false;
    // Calls 1 to 19 only count and the 20th taps. The count is shared by the buttons and starts
    // over after a tap, so a button that stays up is tapped again 20 frames later.
    if (++buttonWait_ < kLookAtButton)
        return false;
    buttonWait_ = 0;
    GameUI* ui = GameUI::Instance();
    GameObject* o = ui->Buttons[static_cast<size_t>(index)].get();
    // Through the game's input, so a recording hears it.
    return Engine::Current().input.Click(*o->GetComponent<Button>());
}

// Does nothing without an open run. levelObject_ is left set, so TrackLevel does not open a second
// run for a level that has ended but is still in place.
void AutoPlayer::Finish(Engine& engine, const std::string& outcome) {
    (void)engine;
    if (!run_)
        return;
    GameData* data = GameData::Instance();
    run_->outcome = outcome;
    run_->seconds = static_cast<double>(Time::time()) - startTime_;
    run_->moneyAfter = data ? data->userData.money : run_->moneyBefore;
    run_->merges = merge_.merges() + park_.merges();
    finished_.push_back(*run_);
    run_.reset();
    framesInLevel_ = 0;
}

std::optional<LevelRun> AutoPlayer::Abandon(Engine& engine) {
    if (!run_) {
        const GameData* data = GameData::Instance();
        LevelRun none;
        none.level = data ? data->userData.level : 0;
        none.levelTemplate = "(no level)";
        none.outcome = "stuck";
        none.moneyBefore = none.moneyAfter = data ? data->userData.money : 0;
        framesInLevel_ = 0;
        return none;
    }
    Finish(engine, "stuck");
    LevelRun r = finished_.back();
    // Taken back out so that TakeFinished does not report the same run twice.
    finished_.pop_back();
    // If the level is still current, the next Act opens a new run on it.
    levelObject_ = nullptr;
    return r;
}

void AutoPlayer::TrackLevel(Engine& engine) {
    GameData* data = GameData::Instance();
    const GameObject* level = data ? data->CurrentLvl.get() : nullptr;
    if (run_ && level != levelObject_) {
        // A won level is replaced by the next at once; a lost one only after the restart. The
        // finish of the park is the only way out of it, and the level number cannot tell once it
        // has reached its largest value.
        const bool won =
            phase_ == Phase::Park || (data && data->userData.level > levelNumberAtStart_);
        // Started at level 4: 5 now means won, still 4 outside the park means lost.
        Finish(engine, won ? "won" : "lost");
    }
    if (run_ && ButtonShown(1))
        Finish(engine, "lost");
    // A non-null level implies data is non-null, so data is used unchecked below. One call can
    // close the old run and open the next.
    if (!run_ && level && level != levelObject_) {
        levelObject_ = level;
        run_ = LevelRun{};
        run_->level = data->userData.level;
        run_->levelTemplate = level->name;
        run_->moneyBefore = data->userData.money;
        levelNumberAtStart_ = data->userData.level;
        startTime_ = Time::time();
        framesInLevel_ = 0;
        phase_ = Phase::Waiting;
        runner_.Reset();
        merge_.Reset();
        park_.Reset();
    }
}

void AutoPlayer::Act(Engine& engine) {
    TrackLevel(engine);
    ++framesInLevel_;
    GameManager* gm = GameManager::Instance();
    if (!gm)
        return;
    if (ButtonShown(0) || ButtonShown(1) || ButtonShown(2)) {
        // Lifted even while the tap is still being waited for; no play happens under a shown
        // button.
        finger_.Release(engine);
        for (int i : {0, 1, 2})
            if (ButtonShown(i)) {
                PressButton(i);
                break;
            }
        return;
    }
    buttonWait_ = 0;
    if (gm->isRunnerPart) {
        phase_ = Phase::Runner;
        runner_.Act(engine, finger_, random_);
        if (run_)
            run_->crowdAtTrackEnd = runner_.crowdSize();
        return;
    }
    // phase_ stays Runner until the park or merge begins, so the finger is kept up in between.
    if (phase_ == Phase::Runner)
        finger_.Release(engine);
    if (gm->isIdlePart) {
        phase_ = Phase::Park;
        park_.Act(engine);
        return;
    }
    if (gm->isMergePart) {
        phase_ = Phase::Merge;
        merge_.Act(engine, finger_);
    }
}

}  // namespace cf
