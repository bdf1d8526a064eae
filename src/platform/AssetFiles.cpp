/*
 * Judges a path by its text alone, without touching the disk: it is split at each '/' and the
 * first bad part refuses the whole.
 */
#include "platform/AssetFiles.h"

namespace cf {

bool AssetFiles::InsideRoot(const std::string& path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos ||
        path.find('\0') != std::string::npos)
        return false;
    // A trailing slash leaves an empty last part, so "levels/" is refused just as "levels//a" is.
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find('/', start);
        const std::string part =
            path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}

}  // namespace cf
