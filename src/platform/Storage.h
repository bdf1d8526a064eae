#pragma once
#include <optional>
#include <string>

namespace cf {

class Log;
class Trace;

// The persistent data folder and whole-text files in it. Every write replaces its file
// atomically: a temporary file beside it, flushed, then renamed over the old one.
class Storage {
  public:
    Storage(Log& log, Trace& trace) : log_(log), trace_(trace) {}

    // $XDG_DATA_HOME/crowdforge, else $HOME/.local/share/crowdforge, else ./crowdforge-data.
    static std::string DefaultDataFolder();
    void SetDataFolder(const std::string& path) { dataFolder_ = path; }
    const std::string& dataFolder() const { return dataFolder_; }

    static std::string persistentDataPath();  // of the current engine

    bool Exists(const std::string& path) const;
    bool FolderExists(const std::string& path) const;
    bool CreateFolder(const std::string& path, std::string* error = nullptr);
    std::optional<std::string> ReadText(const std::string& path,
                                        std::string* error = nullptr) const;
    bool WriteText(const std::string& path, const std::string& text, std::string* error = nullptr);
    // Appends one line to an event log; logs are not player data, so no atomic replace.
    bool AppendLine(const std::string& path, const std::string& line);
    // Moves an unreadable file aside as <path>.corrupt so nothing overwrites it, and says so.
    bool MoveAside(const std::string& path, const std::string& reason);

  private:
    Log& log_;
    Trace& trace_;
    std::string dataFolder_;
};

}  // namespace cf
