#pragma once
#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "content/ErrorSink.h"

namespace cf {

class AssetFiles;

// Reads one JSON file of the assets, reporting an unreadable file, a syntax error (with
// its line and column) and keys repeated within an object, which JSON would silently collapse.
// Only a regular file is read, and only up to a size and a depth of nesting far past any the
// game ships (some 30 KB, 14 deep), so no file can hang the start, fill the memory or
// exhaust the stack of the code that walks it.
class JsonFileReader {
  public:
    static constexpr std::size_t kMaxBytes = 4u << 20;
    static constexpr int kMaxDepth = 256;

    explicit JsonFileReader(ErrorSink& errors) : errors_(errors) {}

    // The file at rel, which names it in messages too. Empty when it cannot be read or parsed.
    std::optional<nlohmann::ordered_json> Read(const AssetFiles& assets, const std::string& rel);

  private:
    ErrorSink& errors_;
};

}  // namespace cf
