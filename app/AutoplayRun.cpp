/*
 * Runs a game in fixed steps of 1/60 s with an agent acting before each frame, and keeps and
 * prints the level runs the agent finishes. After each frame a watcher compares the game with what
 * it saw the frame before and turns the differences into figures per level. These join the agent's
 * own report in the trace. A level over the frame limit ends the launch, and a fresh game is
 * booted while runs are still wanted.
 */
#include "AutoplayRun.h"

#include <fmt/format.h>

#include <unistd.h>

#include <deque>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>

#include "bots/PlayerBot.h"
#include "core/GameManager.h"
#include "idle/ActionBot.h"
#include "idle/IdleSetting.h"
#include "merge/GridSetting.h"
#include "merge/MergeSetting.h"
#include "persistence/GameData.h"
#include "platform/SessionRecorder.h"

namespace cf {

namespace {

// What a designer weighs a level by, watched frame by frame from the outside of the game and
// written to the trace as one "autoplay_level" line per level run: how long each phase took,
// the money each part paid, the survivors of the battle and what happened at the stations.
class LevelWatch {
  public:
    void Observe(double dt);
    // The figures of the level run that ended, oldest first; the level in play when none.
    nlohmann::ordered_json Take();

  private:
    // A station as the previous frame left it; events are found by comparing it with the current
    // one. The bot is a bare address, compared but never dereferenced.
    struct Station {
        bool pay = false, unlock = false, sleep = false;
        const void* bot = nullptr;
        int botLevel = -1;
    };
    // survivors stays -1 when no battle frame showed an empty enemy grid. coinsPark takes the
    // gains of every phase but the runner, so battle income lands there too.
    struct Figures {
        double seconds = 0;
        double phase[5] = {0, 0, 0, 0, 0};  // waiting, runner, merge, battle, park
        int survivors = -1;
        int coinsTrack = 0, coinsPark = 0, spent = 0;
        int stationMerges = 0;
        nlohmann::ordered_json rewards = nlohmann::ordered_json::array();
        nlohmann::ordered_json ToJson() const;
    };
    // The values index Figures::phase, so their order and number must match that array.
    enum Phase { kWaiting, kRunner, kMerge, kBattle, kPark };

    const void* level_ = nullptr;
    Figures now_;
    bool taken_ = false;
    Phase phase_ = kWaiting;
    int money_ = 0;
    std::vector<Station> stations_;
    bool parkSeen_ = false;
    std::deque<Figures> done_;
};

nlohmann::ordered_json LevelWatch::Figures::ToJson() const {
    auto round1 = [](double v) {
        // Rounds by truncation, which suits the non-negative times kept here: 12.36 becomes 124.1,
        // is cut to 124 and gives 12.4.
        return static_cast<double>(static_cast<long>(v * 10 + 0.5)) / 10;
    };
    return {{"seconds", round1(seconds)},
            {"phases",
             {{"waiting", round1(phase[kWaiting])},
              {"runner", round1(phase[kRunner])},
              {"merge", round1(phase[kMerge])},
              {"battle", round1(phase[kBattle])},
              {"park", round1(phase[kPark])}}},
            {"survivors", survivors},
            {"coinsTrack", coinsTrack},
            {"coinsPark", coinsPark},
            {"spent", spent},
            {"stationMerges", stationMerges},
            {"rewards", rewards}};
}

void LevelWatch::Observe(double dt) {
    GameData* data = GameData::Instance();
    GameManager* gm = GameManager::Instance();
    const void* level = data ? data->CurrentLvl.get() : nullptr;
    if (!data || !gm)
        return;
    if (level != level_) {
        if (level_ && !taken_)
            done_.push_back(now_);
        level_ = level;
        now_ = Figures{};
        taken_ = false;
        phase_ = kWaiting;
        // The balance at the start is the baseline, so money brought into the level does not count
        // as earned.
        money_ = data->userData.money;
        stations_.clear();
        parkSeen_ = false;
    }
    if (!level || taken_)
        return;
    // Phases follow the game's own flags; the battle runs from the fight to the park.
    if (gm->isIdlePart)
        phase_ = kPark;
    else if (gm->isMergePart)
        phase_ = kMerge;
    else if (gm->isRunnerPart)
        phase_ = kRunner;
    else if (phase_ == kMerge)
        phase_ = kBattle;
    // With no flag set the phase stays as it was, except that merge turns into battle.
    now_.seconds += dt;
    now_.phase[phase_] += dt;

    const int money = data->userData.money;
    // A fall from 100 to 70 adds 30 to spent, but during the runner it lowers coinsTrack by 30. A
    // gain and a cost within one frame show only as their net change.
    const int change = money - money_;
    money_ = money;
    if (phase_ == kRunner)
        now_.coinsTrack += change;
    else if (change > 0)
        now_.coinsPark += change;
    else
        now_.spent -= change;

    // The first battle frame without enemies fixes the count; the test for a negative value keeps
    // later frames from overwriting it.
    MergeSetting* board = gm->MergeSetting.get();
    if (phase_ == kBattle && now_.survivors < 0 && board && board->EnemyGridSetting &&
        board->PlayerGridSetting && board->EnemyGridSetting->CountBotsOnGrid.empty())
        now_.survivors = static_cast<int>(board->PlayerGridSetting->CountBotsOnGrid.size());

    IdleSetting* park = gm->IdleSetting.get();
    if (!park)
        return;
    const auto& list = park->countActions;
    if (stations_.size() != list.size())
        stations_.assign(list.size(), Station{});
    for (size_t i = 0; i < list.size(); ++i) {
        const ActionBot* st = list[i].get();
        if (!st)
            continue;
        Station s{st->isPay, st->unlockAction, st->isSleepBot, st->placeBot.get(),
                  st->placeBot ? st->placeBot->mergeLevel : -1};
        Station& was = stations_[i];
        // The park's own start-up restores every station from its file: not the player's doing.
        if (parkSeen_) {
            auto reward = [&](const char* kind) {
                now_.rewards.push_back(
                    {{"kind", kind},
                     {"station", static_cast<int>(i)},
                     {"t", static_cast<double>(static_cast<long>(now_.seconds * 10 + 0.5)) / 10}});
            };
            if (s.pay && !was.pay)
                reward("purchase");
            if (s.unlock && !was.unlock)
                reward("opened");
            else if (s.unlock && was.unlock && s.bot != was.bot && s.botLevel > was.botLevel &&
                     !was.sleep) {
                // A merge shows as a different bot of a higher level on a station already open and
                // awake: level 3 in place of level 2 counts, a swap at equal level does not.
                reward("merge");
                ++now_.stationMerges;
            } else if (s.unlock && was.sleep && !s.sleep)
                reward("woken");
        }
        // Stored even while events are ignored, so the restored state is the baseline for the
        // first real comparison.
        was = s;
    }
    // Set after the loop, so this frame's stations are only recorded. While waiting, comparison
    // starts after half a second, about 30 frames.
    parkSeen_ = phase_ != kWaiting || now_.seconds > 0.5;
}

// With nothing queued, the level in play is reported; marking it taken stops Observe from adding
// to it or queueing it again when the level changes.
nlohmann::ordered_json LevelWatch::Take() {
    if (!done_.empty()) {
        const Figures f = done_.front();
        done_.pop_front();
        return f.ToJson();
    }
    taken_ = true;
    return now_.ToJson();
}

}  // namespace

std::string FormatLevelRun(const LevelRun& r) {
    return fmt::format(
        "level {:<3} {:<22} {:<5} {:6.1f} s  crowd {:<3} merges {:<2} money {} -> {}", r.level,
        r.levelTemplate, r.outcome, r.seconds, r.crowdAtTrackEnd, r.merges, r.moneyBefore,
        r.moneyAfter);
}

std::uint64_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t size = 0, resident = 0;
    if (!(statm >> size >> resident))
        return 0;
    // The figure read counts pages: 2560 pages of 4096 bytes are 10485760 bytes, reported as 10.0
    // MB.
    return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

AutoplayResult RunAutoplay(const GameOptions& gameOptions, const AutoplayOptions& options,
                           std::ostream* out) {
    AutoplayResult result;
    const double dt = 1.0 / 60.0;
    // Once a run exists, enough is asked before every frame, so it must bear repeated calls with
    // the same list.
    auto more = [&] {
        return static_cast<int>(result.runs.size()) < options.levels &&
               !(options.enough && !result.runs.empty() && options.enough(result.runs));
    };
    // Said once for the whole run, however often the game is started again.
    Trace unused;
    Notices said(unused);
    while (more()) {
        auto game = std::make_unique<Game>(gameOptions);
        game->engine().notices.SetEcho(options.notices);
        game->engine().notices.CarryOver(said);
        const bool recording = options.recorder && result.relaunches == 0;
        if (recording) {
            options.recorder->Begin(game->engine(), gameOptions.seed.value_or(0));
            game->SetRecorder(options.recorder);
        }
        if (!game->Boot()) {
            result.errors = game->errors();
            return result;
        }
        // Each launch its own seed, so a relaunch does not replay the same stuck game.
        AutoPlayer agent(options.seed + static_cast<std::uint32_t>(result.relaunches) * 7919u);
        LevelWatch watch;
        auto figures = [&](const LevelRun& r) {
            nlohmann::ordered_json f = {{"level", r.level},          {"template", r.levelTemplate},
                                        {"outcome", r.outcome},      {"crowd", r.crowdAtTrackEnd},
                                        {"merges", r.merges},        {"moneyBefore", r.moneyBefore},
                                        {"moneyAfter", r.moneyAfter}};
            // Take uses up one entry, so this must run once per reported run, in the order the
            // runs ended, or figures would join the wrong level.
            f.update(watch.Take());
            game->engine().trace.Emit("autoplay_level", std::move(f));
        };
        bool relaunch = false;
        while (!relaunch && more()) {
            if (options.beforeFrame)
                options.beforeFrame(*game);
            agent.Act(game->engine());
            game->Frame(dt);
            // Comes after the frame and before the reports, so a level change has already queued
            // the old level's figures.
            watch.Observe(dt);
            for (LevelRun& r : agent.TakeFinished()) {
                figures(r);
                if (out)
                    *out << FormatLevelRun(r)
                         << (options.reportMemory
                                 ? fmt::format("  rss {:.1f} MB", ResidentBytes() / 1048576.0)
                                 : "")
                         << std::endl;
                result.runs.push_back(std::move(r));
            }
            result.unsaved = game->engine().notices.saveFailed();
            // The default limit is 14400 frames, 4 minutes of play. The game is relaunched even
            // when Abandon returns no run.
            if (agent.framesInLevel() > options.frameLimitPerLevel) {
                if (auto r = agent.Abandon(game->engine())) {
                    figures(*r);
                    if (out)
                        *out << FormatLevelRun(*r) << std::endl;
                    result.runs.push_back(std::move(*r));
                }
                relaunch = true;
                // The count also shifts the next agent's seed: from seed 1, launches use 1, 7920,
                // 15839.
                ++result.relaunches;
            }
        }
        if (recording)
            options.recorder->End();
        // Must happen before the loop body ends and destroys the game with its notices.
        said.CarryOver(game->engine().notices);
    }
    return result;
}

}  // namespace cf
