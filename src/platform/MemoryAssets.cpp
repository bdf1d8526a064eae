/*
 * Answers reads, existence checks and folder listings from one sorted map of path to bytes.
 * Sorting puts the paths under a folder side by side, so the folder check and the listing both
 * start at lower_bound of its prefix. Read and List empty their output before they can fail.
 */
#include "platform/MemoryAssets.h"

#include <cerrno>
#include <cstring>

#include "platform/RegularFile.h"

namespace cf {

bool MemoryAssets::Read(const std::string& path, std::size_t maxBytes, std::string& out,
                        std::string& error) const {
    out.clear();
    if (!InsideRoot(path)) {
        error = kOutside;
        return false;
    }
    const auto it = files_.find(path);
    if (it == files_.end()) {
        error = std::strerror(ENOENT);
        return false;
    }
    // A file of exactly maxBytes still passes.
    if (it->second.size() > maxBytes) {
        error = RegularFile::TooLarge(maxBytes);
        return false;
    }
    out = it->second;
    return true;
}

bool MemoryAssets::Exists(const std::string& path) const {
    if (path.empty())
        return true;
    if (files_.count(path))
        return true;
    // A folder is there when a file is under it.
    const auto below = files_.lower_bound(path + "/");
    // The slash keeps "art" from matching "artwork/x".
    return below != files_.end() && below->first.rfind(path + "/", 0) == 0;
}

bool MemoryAssets::List(const std::string& folder, bool recursive, std::vector<std::string>& out,
                        std::string& error) const {
    out.clear();
    if (!folder.empty() && !InsideRoot(folder)) {
        error = kOutside;
        return false;
    }
    const std::string prefix = folder.empty() ? "" : folder + "/";
    for (auto it = files_.lower_bound(prefix); it != files_.end(); ++it) {
        if (it->first.rfind(prefix, 0) != 0)
            break;
        // With prefix "a/", "a/b/c" has a further slash, so it needs recursive.
        if (recursive || it->first.find('/', prefix.size()) == std::string::npos)
            out.push_back(it->first);
    }
    return true;
}

}  // namespace cf
