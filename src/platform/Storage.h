#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace cf {

class Log;
class Trace;

// The persistent data folder and whole-text files in it. Every write replaces its file
// atomically: a temporary file beside it, flushed, then renamed over the old one, and the folder
// flushed so the rename outlives a power cut. A write that fails, up to and including the rename,
// removes the temporary and leaves the old file as it was.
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
    };
    static FileCalls SystemFileCalls();

    // Larger files are no data of ours; reading one whole would only exhaust memory.
    static constexpr std::size_t kMaxReadBytes = 16u << 20;

    Storage(Log& log, Trace& trace) : log_(log), trace_(trace) {}

    // $XDG_DATA_HOME/crowdforge, else $HOME/.local/share/crowdforge, else ./crowdforge-data.
    static std::string DefaultDataFolder();
    void SetDataFolder(const std::string& path) { dataFolder_ = path; }
    const std::string& dataFolder() const { return dataFolder_; }

    static std::string persistentDataPath();  // of the current engine

    bool Exists(const std::string& path) const;
    bool FolderExists(const std::string& path) const;
    bool CreateFolder(const std::string& path, std::string* error = nullptr);
    // Nothing, and why in *error, for a file that cannot be opened or read or is larger than
    // kMaxReadBytes.
    std::optional<std::string> ReadText(const std::string& path,
                                        std::string* error = nullptr) const;
    // False, with "<what failed> <path>: <reason>" in *error, when the text is not wholly on
    // disk; nothing is logged here, the caller says what was not saved.
    bool WriteText(const std::string& path, const std::string& text, std::string* error = nullptr);
    // Appends one line to an event log; logs are not player data, so no atomic replace.
    bool AppendLine(const std::string& path, const std::string& line);
    // Moves an unreadable file aside as <path>.corrupt so nothing overwrites it, and says so.
    bool MoveAside(const std::string& path, const std::string& reason);

    void SetFileCalls(FileCalls calls) { calls_ = std::move(calls); }
    Log& log() { return log_; }
    // Counts the files replaced or moved aside, so a platform that keeps the folder somewhere
    // else as well (a browser's database) knows when to copy it there.
    std::uint64_t changes() const { return changes_; }

  private:
    Log& log_;
    Trace& trace_;
    std::string dataFolder_;
    FileCalls calls_ = SystemFileCalls();
    std::uint64_t changes_ = 0;
};

}  // namespace cf
