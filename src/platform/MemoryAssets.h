#pragma once
#include <map>
#include <string>
#include <vector>

#include "platform/AssetFiles.h"

namespace cf {

// Assets held in memory, path to bytes: what tests hand the game in place of a folder, and an
// engine's assets until it is given some (none at all).
class MemoryAssets : public AssetFiles {
  public:
    MemoryAssets() = default;
    explicit MemoryAssets(std::map<std::string, std::string> files) : files_(std::move(files)) {}

    void Put(const std::string& path, std::string bytes) { files_[path] = std::move(bytes); }

    bool Read(const std::string& path, std::size_t maxBytes, std::string& out,
              std::string& error) const override;
    bool Exists(const std::string& path) const override;
    bool List(const std::string& folder, bool recursive, std::vector<std::string>& out,
              std::string& error) const override;
    std::string Name() const override { return "(assets in memory)"; }

  private:
    std::map<std::string, std::string> files_;
};

}  // namespace cf
