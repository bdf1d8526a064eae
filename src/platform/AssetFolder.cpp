/*
 * Lays several root folders over one another as a single tree of assets. Read takes a file from
 * the first root with an entry of that name, while List merges the names found in all of them. A
 * path other than the empty one must pass InsideRoot before it is joined to a root, since joining
 * an absolute path would replace the root.
 */
#include "platform/AssetFolder.h"

#include <filesystem>
#include <set>

#include "platform/RegularFile.h"

namespace cf {

namespace fs = std::filesystem;

AssetFolder::AssetFolder(std::vector<std::string> roots) : roots_(std::move(roots)) {}

std::shared_ptr<AssetFolder> AssetFolder::ForGame(const std::string& folder,
                                                  const std::string& buildAssets) {
    std::vector<std::string> roots{folder};
    std::error_code ec;
    // equivalent compares the folders themselves, so two spellings of one folder give one root. If
    // folder is missing it yields false, and the build's assets are still added.
    if (!buildAssets.empty() && fs::is_directory(buildAssets, ec) &&
        !fs::equivalent(folder, buildAssets, ec))
        roots.push_back(buildAssets);
    return std::make_shared<AssetFolder>(std::move(roots));
}

bool AssetFolder::Read(const std::string& path, std::size_t maxBytes, std::string& out,
                       std::string& error) const {
    out.clear();
    if (!InsideRoot(path) || roots_.empty()) {
        error = kOutside;
        return false;
    }
    // The first root holding anything of that name answers, whatever it holds.
    const std::string* from = &roots_.front();
    std::error_code ec;
    // symlink_status does not follow links, so even a dangling link counts as an entry and hides
    // the same name in later roots. With no match, from stays at the first root and the read there
    // gives the reason.
    for (const std::string& root : roots_)
        if (fs::exists(fs::symlink_status(fs::path(root) / path, ec))) {
            from = &root;
            break;
        }
    return RegularFile::Read((fs::path(*from) / path).string(), maxBytes, out, error);
}

bool AssetFolder::Exists(const std::string& path) const {
    std::error_code ec;
    if (path.empty())
        return !roots_.empty() && fs::is_directory(roots_.front(), ec);
    if (!InsideRoot(path))
        return false;
    for (const std::string& root : roots_)
        if (fs::exists(fs::symlink_status(fs::path(root) / path, ec)))
            return true;
    return false;
}

bool AssetFolder::List(const std::string& folder, bool recursive, std::vector<std::string>& out,
                       std::string& error) const {
    out.clear();
    if (!folder.empty() && !InsideRoot(folder)) {
        error = kOutside;
        return false;
    }
    // The set lists a name held by two roots once, and gives the sorted order.
    std::set<std::string> found;
    for (const std::string& rootName : roots_) {
        const fs::path root(rootName);
        const fs::path dir = folder.empty() ? root : root / folder;
        std::error_code ec;
        if (!fs::is_directory(dir, ec))
            continue;
        // is_directory follows links, so a link to a folder is left out as a folder is.
        auto take = [&](const fs::directory_entry& e) {
            std::error_code ec2;
            if (!e.is_directory(ec2))
                found.insert(e.path().lexically_relative(root).generic_string());
        };
        if (recursive) {
            fs::recursive_directory_iterator it(dir, ec), end;
            for (; !ec && it != end; it.increment(ec))
                take(*it);
        } else {
            fs::directory_iterator it(dir, ec), end;
            for (; !ec && it != end; it.increment(ec))
                take(*it);
        }
        // A failed step also ends the loop, so only ec tells a listing cut short from a finished
        // one.
        if (ec) {
            error = ec.message();
            return false;
        }
    }
    out.assign(found.begin(), found.end());
    return true;
}

}  // namespace cf
