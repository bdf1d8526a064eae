#include "platform/Storage.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Notices.h"
#include "platform/StateDigest.h"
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
    std::error_code isFolder;
    if (ec && !fs::is_directory(path, isFolder)) {
        if (error)
            *error = "cannot create folder " + path + ": " + ec.message();
        return false;
    }
    return true;
}

std::optional<std::string> Storage::ReadText(const std::string& path, std::string* error,
                                             ReadFailure* why) const {
    auto fail = [&](ReadFailure kind, const std::string& what) -> std::optional<std::string> {
        if (error)
            *error = what;
        if (why)
            *why = kind;
        return std::nullopt;
    };
    // Not blocking: a FIFO in a file's place must not hang the game until someone writes.
    const int fd = calls_.openRead(path.c_str());
    if (fd < 0) {
        const int err = errno;
        // A file where a folder of the path should be: no such file can exist.
        return fail(
            err == ENOENT || err == ENOTDIR ? ReadFailure::Missing : ReadFailure::Unreadable,
            "cannot open " + path + ": " + std::strerror(err));
    }
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode))
        return fail(ReadFailure::Unreadable,
                    "cannot read " + path +
                        (S_ISDIR(st.st_mode) ? ": it is a folder" : ": it is not a regular file"));
    std::string text;
    char chunk[1 << 16];
    for (;;) {
        const long n = calls_.read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(ReadFailure::Unreadable,
                        "cannot read " + path + ": " + std::strerror(errno));
        if (n == 0)
            break;
        if (text.size() + static_cast<size_t>(n) > kMaxReadBytes)
            return fail(ReadFailure::TooLarge, "cannot read " + path + ": larger than " +
                                                   std::to_string(kMaxReadBytes >> 20) + " MiB");
        text.append(chunk, static_cast<size_t>(n));
    }
    if (why)
        *why = ReadFailure::None;
    return text;
}

std::optional<std::string> Storage::ReadData(const std::string& path, std::string* error) {
    if (IsKept(path)) {
        if (error)
            *error = "cannot read " + path + ": kept as it is";
        return std::nullopt;
    }
    std::string reason;
    ReadFailure why = ReadFailure::None;
    auto text = ReadText(path, &reason, &why);
    if (text || why == ReadFailure::Missing)
        return text;
    if (error)
        *error = reason;
    if (why == ReadFailure::TooLarge) {
        MoveAside(path, reason);
        return std::nullopt;
    }
    kept_.insert(path);
    log_.Write("Could not read " + path + " (" + reason +
               "); it is kept as it is and not written while the game runs");
    if (notices_)
        notices_->SaveFailed("cannot read " + path + ": kept as it is");
    return std::nullopt;
}

Storage::FileCalls Storage::SystemFileCalls() {
    FileCalls c;
    c.create = [](const char* p) {
        return ::open(p, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    };
    c.write = [](int fd, const void* data, size_t size) {
        return static_cast<long>(::write(fd, data, size));
    };
    c.flush = [](int fd) { return ::fsync(fd); };
    c.close = [](int fd) { return ::close(fd); };
    c.rename = [](const char* from, const char* to) { return ::rename(from, to); };
    c.openRead = [](const char* p) { return ::open(p, O_RDONLY | O_NONBLOCK | O_CLOEXEC); };
    c.read = [](int fd, void* data, size_t size) {
        return static_cast<long>(::read(fd, data, size));
    };
    c.syncFolder = [](const char* folder) {
        const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return -1;
        const int synced = ::fsync(fd);
        const int err = errno;
        ::close(fd);
        errno = err;
        return synced;
    };
    return c;
}

bool Storage::WriteText(const std::string& path, const std::string& text, std::string* error) {
    ReportFlushFailures();
    if (IsKept(path)) {
        if (error)
            *error = "not replacing " + path + ": it could not be read, so it is kept as it is";
        return false;
    }
    // The same bytes again (money that did not change) would cost a whole replace for nothing.
    if (Holds(path, text))
        return true;
    // A name of its own per process and write: two writers of one file never share a temporary.
    static std::atomic<unsigned long> writes{0};
    const std::string tmp =
        path + "." + std::to_string(::getpid()) + "-" + std::to_string(++writes) + ".tmp";
    // errno as the failing call left it: closing and unlinking afterwards may change it.
    auto fail = [&](const char* what, int err) {
        if (error)
            *error = std::string(what) + " " + path + ": " + std::strerror(err);
        ::unlink(tmp.c_str());
        return false;
    };
    const int fd = calls_.create(tmp.c_str());
    if (fd < 0)
        return fail("cannot create", errno);
    size_t done = 0;
    while (done < text.size()) {
        const long n = calls_.write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that takes nothing would be retried for ever; a full disk does that.
            const int err = n < 0 ? errno : ENOSPC;
            calls_.close(fd);
            return fail("cannot write", err);
        }
        done += static_cast<size_t>(n);
    }
#if CF_SAVE_FLUSH_INLINE
    // No thread to hand the flush to, and no second descriptor either (a file system may share
    // one underneath both): the file is flushed here while still open.
    const int flushFd = -1;
    const bool flushedNow = calls_.flush(fd) == 0;
    const int flushErr = errno;
    if (calls_.close(fd) != 0)
        return fail("cannot close", errno);
#else
    // The flusher's own descriptor of the new file: the name may be another file's by the time
    // it flushes.
    const int flushFd = ::dup(fd);
    if (flushFd < 0) {
        const int err = errno;
        calls_.close(fd);
        return fail("cannot keep", err);
    }
    if (calls_.close(fd) != 0) {
        const int err = errno;
        ::close(flushFd);
        return fail("cannot close", err);
    }
#endif
    KeepLastGood(path);
    if (calls_.rename(tmp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::close(flushFd);
        return fail("cannot replace", err);
    }
    written_[path] = ++writes_;
#if CF_SAVE_FLUSH_INLINE
    const fs::path parent = fs::path(path).parent_path();
    calls_.syncFolder(parent.empty() ? "." : parent.c_str());
    if (!flushedNow)
        ReportSaveFailure("Could not flush " + path + " to the disk (" + std::strerror(flushErr) +
                          "); a power cut may bring back an older copy");
    (void)flushFd;
#else
    PostFlush(flushFd, path, writes_);
#endif
    ++changes_;
    // Named as in the data folder, with the bytes' digest, so two runs' writes can be compared.
    const std::string inFolder = dataFolder_.empty() ? "" : dataFolder_ + "/";
    trace_.Emit("file_write", {{"path", !inFolder.empty() && path.rfind(inFolder, 0) == 0
                                            ? path.substr(inFolder.size())
                                            : path},
                               {"bytes", text.size()},
                               {"digest", StateDigest::Hex(StateDigest::Fnv(text))}});
    return true;
}

void Storage::KeepLastGood(const std::string& path) {
#if !CF_SAVE_FLUSH_INLINE
    // A file of an earlier run is on the disk by now; one of this run only once its flush is.
    if (const auto it = written_.find(path); it != written_.end()) {
        std::lock_guard lock(flushedMutex_);
        const auto done = flushed_.find(path);
        if (done == flushed_.end() || done->second != it->second)
            return;  // the copy kept earlier is older, but whole
    }
    // A link is no copy: the kept file is the very one whose flush is done.
    static std::atomic<unsigned long> links{0};
    const std::string good = LastGoodPath(path);
    const std::string tmp =
        good + "." + std::to_string(::getpid()) + "-" + std::to_string(++links) + ".tmp";
    if (::link(path.c_str(), tmp.c_str()) != 0)
        return;  // no file yet, or a folder that takes no links: the write goes on without
    // A copy that is the very file already (its replace failed last time) is left as it is, and
    // rename then leaves both names; the link is dropped either way.
    ::rename(tmp.c_str(), good.c_str());
    ::unlink(tmp.c_str());
#else
    (void)path;
#endif
}

void Storage::PostFlush(int fd, const std::string& path, std::uint64_t write) {
    const fs::path parent = fs::path(path).parent_path();
    const std::string folder = parent.empty() ? "." : parent.string();
    flusher_.Post(
        [this, fd, path, folder, write, flush = calls_.flush, syncFolder = calls_.syncFolder] {
            const int flushed = flush(fd);
            const int err = errno;
            ::close(fd);
            // A folder that cannot be flushed fails nothing: the file is in place, and at worst a
            // power cut brings back the copy kept before it.
            syncFolder(folder.c_str());
            std::lock_guard lock(flushedMutex_);
            if (flushed == 0)
                flushed_[path] = write;
            else
                flushFailures_.push_back("Could not flush " + path + " to the disk (" +
                                         std::strerror(err) +
                                         "); a power cut may bring back an older copy");
        });
}

std::optional<std::string> Storage::ReadLastGood(const std::string& path) const {
    return ReadText(LastGoodPath(path));
}

void Storage::WaitForFlushes() {
    flusher_.Drain();
    ReportFlushFailures();
}

void Storage::ReportFlushFailures() {
    std::vector<std::string> failures;
    {
        std::lock_guard lock(flushedMutex_);
        failures.swap(flushFailures_);
    }
    for (const std::string& line : failures)
        ReportSaveFailure(line);
}

bool Storage::Holds(const std::string& path, const std::string& text) const {
    const int fd = calls_.openRead(path.c_str());
    if (fd < 0)
        return false;
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uint64_t>(st.st_size) != text.size())
        return false;
    std::string held(text.size() + 1, '\0');
    size_t done = 0;
    for (;;) {
        const long n = calls_.read(fd, held.data() + done, held.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0 || (done += static_cast<size_t>(n)) == held.size())
            break;
    }
    // One byte more than expected is read, so a file grown since the stat never passes.
    return done == text.size() && held.compare(0, done, text) == 0;
}

bool Storage::AppendLine(const std::string& path, const std::string& line) {
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (st.type() != fs::file_type::not_found) {
        if (st.type() != fs::file_type::regular)
            return false;
        if (const auto size = fs::file_size(path, ec); !ec && size + line.size() >= kMaxLogBytes)
            fs::rename(path, path + ".1", ec);
    }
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
    ++changes_;
    log_.Write("Unreadable file " + path + " (" + reason + ") was moved to " + aside);
    if (notices_)
        notices_->Post("A damaged file was set aside", aside);
    return true;
}

int Storage::RemoveStaleTemporaries(const std::string& folder) {
    // Only names WriteText gives: <file>.<pid>-<n>.tmp.
    auto ours = [](const std::string& name) {
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".tmp") != 0)
            return false;
        const std::string stem = name.substr(0, name.size() - 4);
        const size_t dot = stem.rfind('.');
        const size_t dash = stem.rfind('-');
        if (dot == std::string::npos || dash == std::string::npos || dash < dot + 2 ||
            dash + 1 == stem.size())
            return false;
        for (size_t i = dot + 1; i < stem.size(); ++i)
            if (i != dash && !std::isdigit(static_cast<unsigned char>(stem[i])))
                return false;
        return true;
    };
    int removed = 0;
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code ec2;
        if (it->is_regular_file(ec2) && ours(it->path().filename().string()) &&
            fs::remove(it->path(), ec2))
            ++removed;
    }
    return removed;
}

void Storage::ReportSaveFailure(const std::string& line) {
    log_.Write(line);
    if (notices_)
        notices_->SaveFailed(line);
}

}  // namespace cf
