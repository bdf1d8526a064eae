#include "platform/Storage.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Trace.h"

namespace cf {

namespace fs = std::filesystem;

std::string Storage::DefaultDataFolder() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return (fs::path(xdg) / "crowdforge").string();
    if (const char* home = std::getenv("HOME"); home && *home)
        return (fs::path(home) / ".local" / "share" / "crowdforge").string();
    return (fs::current_path() / "crowdforge-data").string();
}

std::string Storage::persistentDataPath() {
    return Engine::Current().storage.dataFolder();
}

bool Storage::Exists(const std::string& path) const {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool Storage::FolderExists(const std::string& path) const {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool Storage::CreateFolder(const std::string& path, std::string* error) {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec && !fs::is_directory(path)) {
        if (error)
            *error = "cannot create folder " + path + ": " + ec.message();
        return false;
    }
    return true;
}

std::optional<std::string> Storage::ReadText(const std::string& path, std::string* error) const {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error)
            *error = "cannot open " + path;
        return std::nullopt;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) {
        if (error)
            *error = "cannot read " + path;
        return std::nullopt;
    }
    return ss.str();
}

bool Storage::WriteText(const std::string& path, const std::string& text, std::string* error) {
    const std::string tmp = path + ".tmp";
    auto fail = [&](const std::string& what) {
        if (error)
            *error = what + " " + path + ": " + std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
    };
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return fail("cannot create");
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return fail("cannot write");
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) {
        ::close(fd);
        return fail("cannot flush");
    }
    if (::close(fd) != 0)
        return fail("cannot close");
    if (::rename(tmp.c_str(), path.c_str()) != 0)
        return fail("cannot replace");
    trace_.Emit("file_write", {{"path", path}, {"bytes", text.size()}});
    return true;
}

bool Storage::AppendLine(const std::string& path, const std::string& line) {
    std::ofstream out(path, std::ios::app | std::ios::binary);
    if (!out)
        return false;
    out << line << '\n';
    return static_cast<bool>(out);
}

bool Storage::MoveAside(const std::string& path, const std::string& reason) {
    // An earlier .corrupt file is someone's data too: never overwrite it.
    std::string aside = path + ".corrupt";
    for (int n = 1; Exists(aside) || FolderExists(aside); ++n)
        aside = path + ".corrupt." + std::to_string(n);
    if (::rename(path.c_str(), aside.c_str()) != 0) {
        log_.Write("Could not move unreadable file " + path + " aside: " + std::strerror(errno));
        return false;
    }
    log_.Write("Unreadable file " + path + " (" + reason + ") was moved to " + aside);
    return true;
}

}  // namespace cf
