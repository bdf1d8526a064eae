#pragma once
#include <cstdint>
#include <cstdio>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace cf {

// What a player or a service would observe, one JSON object per line.
class Trace {
  public:
    Trace() = default;
    ~Trace();
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    // Writes to this file from now on; false when it cannot be opened.
    bool OpenFile(const std::string& path);
    // Keeps the lines in memory as well, for tests and the script driver.
    void KeepInMemory(bool keep) { keep_ = keep; }
    const std::vector<std::string>& lines() const { return lines_; }
    void ClearMemory() { lines_.clear(); }

    // Whether lines go anywhere: fields that cost something to work out need not be.
    bool on() const { return file_ || keep_; }
    // A line of this type; the fields are a JSON object (platform/Json.h builds one).
    void Emit(const std::string& type);
    void Emit(const std::string& type, nlohmann::ordered_json fields);
    void SetFrame(std::uint64_t frame) { frame_ = frame; }
    // Why the file stopped taking lines (a full disk), or "": said once on standard error when
    // it happens, since what was lost cannot be told apart from a quiet run.
    const std::string& failure() const { return failure_; }

  private:
    std::FILE* file_ = nullptr;
    std::string path_, failure_;
    bool keep_ = false;
    std::uint64_t frame_ = 0;
    std::vector<std::string> lines_;
};

}  // namespace cf
