#pragma once
// What the fuzz targets share: a scratch folder of their own and a check that stops the run
// with a message libFuzzer keeps beside the input that broke it.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/Engine.h"
#include "platform/Storage.h"

namespace cf::fuzz {

// A folder under the system's temporary folder, removed when the process ends normally.
class ScratchFolder {
  public:
    explicit ScratchFolder(const std::string& name) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / ("crowdforge-fuzz-" + name + "-XXXXXX"))
                .string();
        if (!::mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Empties a subfolder (or the whole folder) so one input never sees the files of another.
    void Clear(const std::string& sub = "") const {
        const auto dir = sub.empty() ? path_ : path_ / sub;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(dir, ec))
            std::filesystem::remove_all(e.path(), ec);
    }
    std::string str() const { return path_.string(); }
    std::string operator/(const std::string& rel) const { return (path_ / rel).string(); }

  private:
    std::filesystem::path path_;
};

// The system's file calls without the flushes to the disk: every save still goes through the
// temporary and the rename, but thousands of runs a second would wait on the disk otherwise.
inline Storage::FileCalls UnflushedFileCalls() {
    Storage::FileCalls calls = Storage::SystemFileCalls();
    calls.flush = [](int) { return 0; };
    calls.syncFolder = [](const char*) { return 0; };
    return calls;
}

inline bool MentionedInLog(const Engine& engine, const std::string& text) {
    for (const auto& line : engine.log.history())
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

inline void WriteFile(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) {
        std::fprintf(stderr, "fuzz: cannot write %s\n", path.c_str());
        std::abort();
    }
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline bool FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// A broken promise of the loader under test: reported as a crash, so libFuzzer saves the input.
[[noreturn]] inline void Fail(const std::string& what) {
    std::fprintf(stderr, "fuzz: %s\n", what.c_str());
    std::abort();
}

inline void Require(bool ok, const std::string& what) {
    if (!ok)
        Fail(what);
}

}  // namespace cf::fuzz
