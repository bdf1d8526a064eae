/*
 * Gives a test a data folder that lives as long as its TempDir object, and reads and writes whole
 * files there as strings.
 */
#pragma once
// Small helpers shared by the game tests: a temporary data folder and file access.
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace cf::test {

class TempDir {
  public:
    TempDir() {
        static int counter = 0;
        // The process id keeps test programs running side by side apart, the counter the folders
        // of one process.
        path_ = std::filesystem::temp_directory_path() /
                ("crowdforge-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // An earlier process with the same id may have left this folder behind.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        // Lets a folder whose permissions a test took away be removed; ec keeps a failure from
        // throwing.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    std::string str() const { return path_.string(); }
    std::string operator/(const std::string& rel) const { return (path_ / rel).string(); }

  private:
    std::filesystem::path path_;
};

// A file that cannot be opened reads as an empty string.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WriteFile(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline bool Exists(const std::string& path) {
    return std::filesystem::exists(path);
}

}  // namespace cf::test
