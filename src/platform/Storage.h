#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/SaveFlusher.h"

namespace cf {

class Log;
class Notices;
class Trace;

// The persistent data folder and whole-text files in it. Every write replaces its file
// atomically within the call: a temporary file beside it, renamed over the old one. The waits
// for the disk (the file's flush, then its folder's) come after, on the flusher's thread, in
// the order of the writes. Until they are done a power cut may leave the new file short, so
// once a file's flush is done the flusher links it as <file>.good: a loader finding the file
// broken or missing falls back to that. Nothing the main thread does drops the last name of a
// file: the file a write replaces keeps a second name until the flusher lets it go, so freeing
// its blocks (a TRIM on some disks) never waits in a frame. A write that fails, up to and
// including the rename, removes the temporary and leaves the old file as it was.
class Storage {
  public:
    // The system calls a write goes through. Tests replace them to fail the way a full disk or
    // a read-only folder does; each returns what its POSIX call returns and sets errno.
    struct FileCalls {
        std::function<int(const char* path)> create;  // open for writing, truncated
        std::function<long(int fd, const void* data, std::size_t size)> write;
        std::function<int(int fd)> flush;
        std::function<int(int fd)> close;
        std::function<int(const char* from, const char* to)> rename;
        std::function<int(const char* folder)> syncFolder;  // fsync of the folder itself
        std::function<int(const char* path)> openRead;      // open for reading, not blocking
        std::function<long(int fd, void* data, std::size_t size)> read;
        std::function<int(const char* from, const char* to)> link;
        std::function<int(const char* path)> unlink;
    };
    static FileCalls SystemFileCalls();

    // Larger files are no data of ours; reading one whole would only exhaust memory.
    static constexpr std::size_t kMaxReadBytes = 16u << 20;

    // Event logs are cut at this size; the older half is kept as one file beside them.
    static constexpr std::size_t kMaxLogBytes = 1u << 20;

    // Why a read gave nothing. Only what is in the file makes it corrupt: a file that may not
    // be read, an I/O error or a folder in its place says nothing about the data in it.
    enum class ReadFailure { None, Missing, Unreadable, TooLarge };

    Storage(Log& log, Trace& trace, Notices* notices = nullptr)
        : log_(log), trace_(trace), notices_(notices) {}

    // $XDG_DATA_HOME/crowdforge, else $HOME/.local/share/crowdforge, else ./crowdforge-data.
    static std::string DefaultDataFolder();
    void SetDataFolder(const std::string& path) { dataFolder_ = path; }
    const std::string& dataFolder() const { return dataFolder_; }

    static std::string persistentDataPath();  // of the current engine

    bool Exists(const std::string& path) const;
    bool FolderExists(const std::string& path) const;
    bool CreateFolder(const std::string& path, std::string* error = nullptr);
    // Nothing, and why in *error and *why, for a file that is missing, is not a regular file,
    // cannot be opened or read, or is larger than kMaxReadBytes.
    std::optional<std::string> ReadText(const std::string& path, std::string* error = nullptr,
                                        ReadFailure* why = nullptr) const;
    // A data file about to be loaded: nothing when it is missing. One too large to be ours is
    // moved aside. One that cannot be read for a reason outside it is left where it is, every
    // write to it is refused for the rest of the run (a save would replace data we never saw),
    // and the player is told. *error says why when there is a file but no text.
    std::optional<std::string> ReadData(const std::string& path, std::string* error = nullptr);
    bool IsKept(const std::string& path) const { return kept_.count(path) > 0; }
    // False, with "<what failed> <path>: <reason>" in *error, when the text is not wholly on
    // disk; nothing is logged here, the caller says what was not saved. A file that already
    // holds exactly the text is left alone: nothing is written, traced or counted in changes().
    bool WriteText(const std::string& path, const std::string& text, std::string* error = nullptr);
    // The copy of path kept whole for a power cut that leaves path short: its text, or nothing.
    static std::string LastGoodPath(const std::string& path) { return path + ".good"; }
    std::optional<std::string> ReadLastGood(const std::string& path) const;
    // Waits for every flush of the writes so far, then says the failed ones (ReportFlushFailures).
    void WaitForFlushes();
    // Logs, once each, the flushes that failed since the last call; the frame calls it.
    void ReportFlushFailures();
    // Files that make one state together (the profile and the park): every write of one of
    // them is stamped with the generation of each, so that after a power cut the versions
    // loaded are those of one moment the game had. Before the first ReadSave of any of them.
    void KeepTogether(std::vector<std::string> paths);
    // A save file to load. Its text; when it is broken (parses says no, and why) it is moved
    // aside, and when it is missing or broken its last good copy is taken, and the player told.
    // With files kept together, the versions of the newest moment that all of them still have.
    // Nothing, with *error empty, when there is no save; with *error, when one was not usable.
    std::optional<std::string> ReadSave(
        const std::string& path,
        const std::function<bool(const std::string& text, std::string* why)>& parses,
        std::string* error = nullptr);
    // Appends one line to an event log; logs are not player data, so no atomic replace. Only a
    // regular file (or none yet) is written; past kMaxLogBytes it becomes <path>.1, replacing
    // an older one, and a new file is begun.
    bool AppendLine(const std::string& path, const std::string& line);
    // Moves a file whose content is broken aside as <path>.corrupt so nothing overwrites it,
    // and says so in the log and to the player.
    bool MoveAside(const std::string& path, const std::string& reason,
                   const std::string& suffix = ".corrupt");
    // Removes the temporaries that writes killed half-way left under folder. Only for the one
    // game that holds the folder's lock: another's could still be writing them.
    static int RemoveStaleTemporaries(const std::string& folder);
    // A save that did not reach the disk: one log line, and the player is told.
    void ReportSaveFailure(const std::string& line);

    // Flushes under way go on with the calls they were given.
    void SetFileCalls(FileCalls calls) { calls_ = std::move(calls); }
    Log& log() { return log_; }
    // Counts the files replaced or moved aside, so a platform that keeps the folder somewhere
    // else as well (a browser's database) knows when to copy it there.
    std::uint64_t changes() const { return changes_; }

  private:
    // Whether the file at path is a regular file holding exactly text.
    bool Holds(const std::string& path, const std::string& text) const;
    void PostFlush(int fd, const std::string& path, const std::string& hold, std::uint64_t write);
    // Gives a name held for the flusher to the last good copy, dropping the copy it replaces.
    void PostKeep(const std::string& path, const std::string& hold);
    std::string HoldName(const std::string& path);
    // The generation stamp of a file written now: the generation of each file kept with it.
    std::string Stamp(const std::string& path);
    void ChooseMoment(std::size_t group);
    // A write of path failed (up to and including the write numbered so), or one reached the disk.
    void SaveFailed(const std::string& path, std::uint64_t write);
    void SaveDone(const std::string& path, std::uint64_t write);

    // One set of files kept together: for each, the generation of the version in place, and
    // the version chosen at the load (0: the file itself, 1: its last good copy, -1: neither).
    struct Together {
        std::vector<std::string> paths;
        std::vector<std::uint64_t> held;
        std::vector<int> chosen;
        bool chosenYet = false;
    };

    Log& log_;
    Trace& trace_;
    Notices* notices_;
    std::string dataFolder_;
    std::set<std::string> kept_;
    FileCalls calls_ = SystemFileCalls();
    std::uint64_t changes_ = 0;
    std::uint64_t writes_ = 0;
    std::map<std::string, std::uint64_t> written_;  // the last write of each file
    std::mutex flushedMutex_;
    struct FlushResult {
        std::string path;
        std::uint64_t write;
        bool ok;
        std::string failure;
    };
    std::vector<FlushResult> flushResults_;                // since the last report
    std::map<std::string, std::string> heldAfterFailure_;  // flusher's only
    std::vector<Together> together_;
    std::uint64_t generation_ = 0;
    std::map<std::string, std::uint64_t> unsaved_;  // files not on the disk, since which write
    std::set<std::string> logsRefused_;
    // Last, so it is the first to go: what is queued still finds everything above.
    SaveFlusher flusher_;
};

}  // namespace cf
