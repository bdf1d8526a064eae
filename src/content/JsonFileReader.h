#pragma once
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "content/ErrorSink.h"

namespace cf {

// Reads one JSON file of the assets folder, reporting an unreadable file, a syntax error (with
// its line and column) and keys repeated within an object, which JSON would silently collapse.
class JsonFileReader {
  public:
    explicit JsonFileReader(ErrorSink& errors) : errors_(errors) {}

    // rel names the file in messages. Empty when the file cannot be read or parsed.
    std::optional<nlohmann::ordered_json> Read(const std::filesystem::path& full,
                                               const std::string& rel);

  private:
    ErrorSink& errors_;
};

}  // namespace cf
