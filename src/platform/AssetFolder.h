#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/AssetFiles.h"

namespace cf {

// Assets as a folder of plain files: the desktop's assets folder, and in the browser the packed
// data preloaded into its memory file system at /assets. Reads are bounded and refuse anything
// but a regular file (RegularFile), so a FIFO or a device put into the folder is reported, never
// waited on. Further roots fill in what the first lacks (the font the build makes next to the
// assets it does not copy); the first alone says whether the assets are there.
class AssetFolder : public AssetFiles {
  public:
    explicit AssetFolder(std::vector<std::string> roots);
    // The folder and, when it exists, the build's own asset output (CROWDFORGE_BUILD_ASSETS):
    // the assets the game runs on.
    static std::shared_ptr<AssetFolder> ForGame(const std::string& folder,
                                                const std::string& buildAssets);

    bool Read(const std::string& path, std::size_t maxBytes, std::string& out,
              std::string& error) const override;
    bool Exists(const std::string& path) const override;
    bool List(const std::string& folder, bool recursive, std::vector<std::string>& out,
              std::string& error) const override;
    std::string Name() const override { return roots_.empty() ? "" : roots_.front(); }

  private:
    std::vector<std::string> roots_;
};

}  // namespace cf
