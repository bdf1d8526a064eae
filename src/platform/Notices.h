#pragma once
#include <cstdint>
#include <iosfwd>
#include <set>
#include <string>

namespace cf {

class Trace;

// What the player is told although no screen of the game asks for it: progress that is not
// being saved, a file set aside. A player who is not told goes on believing the progress is
// kept. Each notice is posted once per run; the window shows the latest for a few seconds, the
// headless modes print it on standard error.
class Notices {
  public:
    explicit Notices(Trace& trace) : trace_(trace) {}

    // text: short, for the HUD; detail: the file and the reason, for the printed line.
    void Post(const std::string& text, const std::string& detail);
    // A save failed: progress made from now on may be lost when the game closes.
    void SaveFailed(const std::string& detail);
    // Every file that failed has since been saved whole: nothing in memory is lost any more.
    // The failure is not said again in this run.
    void SavesResumed() { unsaved_ = false; }

    // What an earlier run of the same session has said is not said again (the autoplay
    // agent's restarts of the game).
    void CarryOver(const Notices& earlier) {
        seen_.insert(earlier.seen_.begin(), earlier.seen_.end());
        saidSaveFailed_ = saidSaveFailed_ || earlier.saidSaveFailed_;
        // What the earlier run lost is not on the disk this run loads from either.
        unsaved_ = unsaved_ || earlier.unsaved_;
    }
    // Prints every notice as "crowdforge: TEXT (DETAIL)" here; nullptr prints nothing.
    void SetEcho(std::ostream* out) { echo_ = out; }
    void SetFrame(std::uint64_t frame) { frame_ = frame; }

    // The notice to show at this frame, or "" once it has been shown long enough.
    std::string Showing(std::uint64_t frame) const;
    // Whether progress made is, as of now, not on the disk.
    bool saveFailed() const { return unsaved_; }
    int posted() const { return posted_; }

    static constexpr std::uint64_t kShowFrames = 60 * 6;

  private:
    Trace& trace_;
    std::ostream* echo_ = nullptr;
    std::set<std::string> seen_;
    std::string current_;
    std::uint64_t frame_ = 0;
    std::uint64_t postedAt_ = 0;
    bool saidSaveFailed_ = false;
    bool unsaved_ = false;
    int posted_ = 0;
};

}  // namespace cf
