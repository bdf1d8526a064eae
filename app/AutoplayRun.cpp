#include "AutoplayRun.h"

#include <fmt/format.h>

#include <unistd.h>

#include <fstream>
#include <memory>
#include <ostream>

#include "platform/SessionRecorder.h"

namespace cf {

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
    return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

AutoplayResult RunAutoplay(const GameOptions& gameOptions, const AutoplayOptions& options,
                           std::ostream* out) {
    AutoplayResult result;
    const double dt = 1.0 / 60.0;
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
            options.recorder->Begin(game->engine(), gameOptions.seed.value_or(0),
                                    game->options().assetsDir);
            game->SetRecorder(options.recorder);
        }
        if (!game->Boot()) {
            result.errors = game->errors();
            return result;
        }
        // Each launch its own seed, so a relaunch does not replay the same stuck game.
        AutoPlayer agent(options.seed + static_cast<std::uint32_t>(result.relaunches) * 7919u);
        bool relaunch = false;
        while (!relaunch && more()) {
            if (options.beforeFrame)
                options.beforeFrame(*game);
            agent.Act(game->engine());
            game->Frame(dt);
            for (LevelRun& r : agent.TakeFinished()) {
                if (out)
                    *out << FormatLevelRun(r)
                         << (options.reportMemory
                                 ? fmt::format("  rss {:.1f} MB", ResidentBytes() / 1048576.0)
                                 : "")
                         << std::endl;
                result.runs.push_back(std::move(r));
            }
            result.unsaved = game->engine().notices.saveFailed();
            if (agent.framesInLevel() > options.frameLimitPerLevel) {
                if (auto r = agent.Abandon(game->engine())) {
                    if (out)
                        *out << FormatLevelRun(*r) << std::endl;
                    result.runs.push_back(std::move(*r));
                }
                relaunch = true;
                ++result.relaunches;
            }
        }
        if (recording)
            options.recorder->End();
        said.CarryOver(game->engine().notices);
    }
    return result;
}

}  // namespace cf
