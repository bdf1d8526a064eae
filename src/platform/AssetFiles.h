#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace cf {

// Where the game's assets come from: the data, the models, the sounds and the font, named by
// paths relative to the assets' root with '/' between folders ("levels/level_1.json"). Every
// read of an asset goes through one of these, so a platform whose assets are not a folder (a
// phone's application package) needs only a backend of its own. Saves are not assets: they go
// through Storage.
class AssetFiles {
  public:
    virtual ~AssetFiles() = default;

    // The whole file into out, refusing at once what is not a plain file (a FIFO or a device
    // would block the reader or never end) and what is larger than maxBytes. False with the
    // reason ("No such file or directory", "not a regular file: a FIFO", "larger than 4 MiB:
    // ...", "outside the assets"); the caller names the file.
    virtual bool Read(const std::string& path, std::size_t maxBytes, std::string& out,
                      std::string& error) const = 0;
    // Whether anything is at path, readable or not; "" is the root, there when the assets are.
    virtual bool Exists(const std::string& path) const = 0;
    // The files (anything not a folder) under folder, as paths from the root, sorted; every
    // level below it too when recursive. A folder that is not there holds nothing; false with
    // the reason when one that is cannot be listed.
    virtual bool List(const std::string& folder, bool recursive, std::vector<std::string>& out,
                      std::string& error) const = 0;
    // The assets in messages: the folder, or what stands for it.
    virtual std::string Name() const = 0;

    // A path that stays inside the root: not empty, not absolute, no "." or ".." part, no
    // empty part. Every backend refuses the others with this message.
    static bool InsideRoot(const std::string& path);
    static constexpr const char* kOutside = "outside the assets";
};

}  // namespace cf
