#include "platform/Storage.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/xattr.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <array>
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
    c.link = [](const char* from, const char* to) { return ::link(from, to); };
    c.unlink = [](const char* p) { return ::unlink(p); };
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

namespace {

// The generation stamp rides on the file as an extended attribute: the record's text stays as
// it is, and the stamp is on the disk whenever the file's name is. A file system without them
// keeps no generations; its files load as they are.
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
constexpr const char* kStampName = "user.crowdforge.generation";
#endif

bool SetStamp(int fd, const std::string& stamp) {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    return ::fsetxattr(fd, kStampName, stamp.data(), stamp.size(), 0) == 0;
#else
    (void)fd;
    (void)stamp;
    return false;
#endif
}

// The generation of each file of the set at the moment this version was written; empty when
// the file carries none (written before generations, or on a file system without them).
std::vector<std::uint64_t> ReadStamp(const std::string& path, std::size_t files) {
    std::vector<std::uint64_t> gens;
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    char buf[256];
    const ssize_t n = ::getxattr(path.c_str(), kStampName, buf, sizeof buf - 1);
    if (n <= 0)
        return gens;
    buf[n] = '\0';
    const char* p = buf;
    while (*p) {
        char* end = nullptr;
        const unsigned long long g = std::strtoull(p, &end, 10);
        if (end == p)
            return {};
        gens.push_back(g);
        p = *end == ',' ? end + 1 : end;
        if (*end != ',' && *end != '\0')
            return {};
    }
#else
    (void)path;
#endif
    return gens.size() == files ? gens : std::vector<std::uint64_t>{};
}

bool IsJsonObject(const std::string& text) {
    const auto j = nlohmann::json::parse(text, nullptr, false);
    return !j.is_discarded() && j.is_object();
}

}  // namespace

std::string Storage::HoldName(const std::string& path) {
    // Named as a temporary, so one a killed game left is removed at the next start.
    static std::atomic<unsigned long> holds{0};
    return LastGoodPath(path) + "." + std::to_string(::getpid()) + "-" + std::to_string(++holds) +
           ".tmp";
}

std::string Storage::Stamp(const std::string& path) {
    for (Together& t : together_)
        for (std::size_t i = 0; i < t.paths.size(); ++i)
            if (t.paths[i] == path) {
                std::string stamp;
                for (std::size_t k = 0; k < t.paths.size(); ++k)
                    stamp += (k ? "," : "") + std::to_string(k == i ? generation_ + 1 : t.held[k]);
                return stamp;
            }
    return "";
}

bool Storage::WriteText(const std::string& path, const std::string& text, std::string* error) {
    ReportFlushFailures();
    if (IsKept(path)) {
        if (error)
            *error = "not replacing " + path + ": it could not be read, so it is kept as it is";
        SaveFailed(path, writes_);
        return false;
    }
    // The same bytes again (money that did not change) would cost a whole replace for nothing.
    if (Holds(path, text))
        return true;
    // A name of its own per process and write: two writers of one file never share a temporary.
    static std::atomic<unsigned long> writes{0};
    const std::string tmp =
        path + "." + std::to_string(::getpid()) + "-" + std::to_string(++writes) + ".tmp";
    std::string hold;
    // errno as the failing call left it: closing and unlinking afterwards may change it.
    auto fail = [&](const char* what, int err) {
        if (error)
            *error = std::string(what) + " " + path + ": " + std::strerror(err);
        calls_.unlink(tmp.c_str());
        if (!hold.empty())
            calls_.unlink(hold.c_str());
        SaveFailed(path, writes_);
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
    const std::string stamp = Stamp(path);
    const bool stamped = !stamp.empty() && SetStamp(fd, stamp);
#if CF_SAVE_FLUSH_INLINE
    // No thread to hand the flush to, and no second descriptor either (a file system may share
    // one underneath both): the file is flushed here while still open.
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
    // A second name for the new file, which the flusher gives to the last good copy once the
    // file is on the disk: replacing this file later then drops a name but never the last one.
    hold = HoldName(path);
    if (calls_.link(tmp.c_str(), hold.c_str()) != 0)
        hold.clear();  // a folder that takes no links: the write goes on without
    // A file of an earlier run has no second name yet; it is on the disk by now, so it is the
    // last good copy until this one's flush is done.
    std::string earlier;
    if (written_.find(path) == written_.end()) {
        earlier = HoldName(path);
        if (calls_.link(path.c_str(), earlier.c_str()) != 0)
            earlier.clear();
    }
#endif
    if (calls_.rename(tmp.c_str(), path.c_str()) != 0) {
        const int err = errno;
#if !CF_SAVE_FLUSH_INLINE
        ::close(flushFd);
        // The old file is still in place under its own name.
        if (!earlier.empty())
            calls_.unlink(earlier.c_str());
#endif
        return fail("cannot replace", err);
    }
#if !CF_SAVE_FLUSH_INLINE
    if (!earlier.empty())
        PostKeep(path, earlier);
#endif
    written_[path] = ++writes_;
    for (Together& t : together_)
        for (std::size_t i = 0; i < t.paths.size(); ++i)
            if (t.paths[i] == path) {
                ++generation_;
                t.held[i] = stamped ? generation_ : 0;
            }
#if CF_SAVE_FLUSH_INLINE
    const fs::path parent = fs::path(path).parent_path();
    calls_.syncFolder(parent.empty() ? "." : parent.c_str());
    if (!flushedNow) {
        SaveFailed(path, writes_);
        ReportSaveFailure("Could not flush " + path + " to the disk (" + std::strerror(flushErr) +
                          "); a power cut may bring back an older copy");
    } else {
        SaveDone(path, writes_);
    }
#else
    PostFlush(flushFd, path, hold, writes_);
#endif
    ++changes_;
    // Named as in the data folder, with the bytes' digest, so two runs' writes can be compared.
    // A digest of the whole profile is not worked out on every coin for no one.
    if (!trace_.on())
        return true;
    const std::string inFolder = dataFolder_.empty() ? "" : dataFolder_ + "/";
    trace_.Emit("file_write", {{"path", !inFolder.empty() && path.rfind(inFolder, 0) == 0
                                            ? path.substr(inFolder.size())
                                            : path},
                               {"bytes", text.size()},
                               {"digest", StateDigest::Hex(StateDigest::Fnv(text))}});
    return true;
}

void Storage::PostKeep(const std::string& path, const std::string& hold) {
    flusher_.Post(
        [good = LastGoodPath(path), hold, rename = calls_.rename, unlink = calls_.unlink] {
            // The very file as its copy already (its replace failed last time) leaves both names;
            // the held one is dropped either way.
            rename(hold.c_str(), good.c_str());
            unlink(hold.c_str());
        });
}

void Storage::PostFlush(int fd, const std::string& path, const std::string& hold,
                        std::uint64_t write) {
    const fs::path parent = fs::path(path).parent_path();
    const std::string folder = parent.empty() ? "." : parent.string();
    flusher_.Post([this, fd, path, hold, folder, write, c = calls_] {
        const int flushed = c.flush(fd);
        const int err = errno;
        ::close(fd);
        // A folder that cannot be flushed fails nothing: the file is in place, and at worst a
        // power cut brings back the copy kept before it.
        c.syncFolder(folder.c_str());
        // A name kept for a file whose flush failed: that file is no longer in place now.
        if (const auto it = heldAfterFailure_.find(path); it != heldAfterFailure_.end()) {
            c.unlink(it->second.c_str());
            heldAfterFailure_.erase(it);
        }
        if (!hold.empty()) {
            if (flushed == 0) {
                // The copy it replaces goes here, off the main thread, with its blocks.
                if (c.rename(hold.c_str(), LastGoodPath(path).c_str()) != 0)
                    c.unlink(hold.c_str());
            } else {
                // Not whole on the disk, so no last good copy; the name stays until the file
                // is replaced, so that replace does not free it on the main thread.
                heldAfterFailure_[path] = hold;
            }
        }
        std::lock_guard lock(flushedMutex_);
        flushResults_.push_back({path, write, flushed == 0,
                                 flushed == 0 ? std::string()
                                              : "Could not flush " + path + " to the disk (" +
                                                    std::strerror(err) +
                                                    "); a power cut may bring back an older copy"});
    });
}

void Storage::KeepTogether(std::vector<std::string> paths) {
    for (const Together& t : together_)
        if (t.paths == paths)
            return;
    Together t;
    t.held.assign(paths.size(), 0);
    t.chosen.assign(paths.size(), 0);
    t.paths = std::move(paths);
    together_.push_back(std::move(t));
}

void Storage::ChooseMoment(std::size_t group) {
    Together& t = together_[group];
    t.chosenYet = true;
    const std::size_t n = t.paths.size();
    // Each file's versions still there: the file itself and its last good copy. A version a
    // power cut left short does not parse; one written before generations carries 0.
    struct Version {
        bool whole = false;
        std::vector<std::uint64_t> stamp;
    };
    std::vector<std::array<Version, 2>> versions(n);
    for (std::size_t i = 0; i < n; ++i)
        for (int k = 0; k < 2; ++k) {
            const std::string p = k == 0 ? t.paths[i] : LastGoodPath(t.paths[i]);
            Version& v = versions[i][static_cast<std::size_t>(k)];
            const auto text = ReadText(p);
            v.whole = text && IsJsonObject(*text);
            v.stamp = ReadStamp(p, n);
            for (const std::uint64_t g : v.stamp)
                generation_ = std::max(generation_, g);
        }
    auto gen = [&](std::size_t i, int k) -> std::uint64_t {
        if (k < 0)
            return 0;
        const auto& stamp = versions[i][static_cast<std::size_t>(k)].stamp;
        return stamp.empty() ? 0 : stamp[i];
    };
    // Every way of taking one whole version of each file (or none, where neither is whole). A
    // way is a moment the game had when the newest version in it names the generation of every
    // other: that is what was in place right after it was written.
    std::vector<std::vector<int>> options(n);
    for (std::size_t i = 0; i < n; ++i) {
        for (int k = 0; k < 2; ++k)
            if (versions[i][static_cast<std::size_t>(k)].whole)
                options[i].push_back(k);
        if (options[i].empty())
            options[i].push_back(-1);
    }
    std::vector<int> way(n), best, newestEach(n);
    for (std::size_t i = 0; i < n; ++i)
        newestEach[i] = options[i][0];
    std::uint64_t bestGen = 0;
    int bestMains = -1;
    std::vector<std::size_t> at(n, 0);
    for (;;) {
        for (std::size_t i = 0; i < n; ++i)
            way[i] = options[i][at[i]];
        std::size_t newest = 0;
        for (std::size_t i = 1; i < n; ++i)
            if (gen(i, way[i]) > gen(newest, way[newest]))
                newest = i;
        const std::uint64_t top = gen(newest, way[newest]);
        bool real = true;
        if (top > 0) {
            const auto& stamp = versions[newest][static_cast<std::size_t>(way[newest])].stamp;
            for (std::size_t i = 0; i < n; ++i)
                real = real && gen(i, way[i]) == stamp[i];
        }
        const int mains = static_cast<int>(std::count(way.begin(), way.end(), 0));
        if (real && (best.empty() || top > bestGen || (top == bestGen && mains > bestMains))) {
            best = way;
            bestGen = top;
            bestMains = mains;
        }
        std::size_t i = 0;
        while (i < n && ++at[i] == options[i].size())
            at[i++] = 0;
        if (i == n)
            break;
    }
    if (best.empty()) {
        // No moment of all of them is left whole: each file's newest whole version, as before
        // there were generations.
        best = newestEach;
        log_.Write("No saved moment of " + t.paths.front() +
                   " and the files kept with it is whole; each loads its newest whole copy");
    } else if (best != newestEach) {
        log_.Write("After a loss on the disk the saved files are loaded as of generation " +
                   std::to_string(bestGen) + ", the newest moment all of them still have");
    }
    t.chosen = best;
    for (std::size_t i = 0; i < n; ++i)
        t.held[i] = gen(i, best[i]);
}

std::optional<std::string> Storage::ReadSave(
    const std::string& path,
    const std::function<bool(const std::string& text, std::string* why)>& parses,
    std::string* error) {
    int choice = 0;
    for (std::size_t g = 0; g < together_.size(); ++g)
        for (std::size_t i = 0; i < together_[g].paths.size(); ++i)
            if (together_[g].paths[i] == path) {
                if (!together_[g].chosenYet)
                    ChooseMoment(g);
                choice = together_[g].chosen[i];
            }
    std::string reason;
    auto text = ReadData(path, &reason);
    if (!text && IsKept(path)) {
        if (error)
            *error = reason;
        return std::nullopt;
    }
    const bool missing = !text && reason.empty();
    if (text) {
        std::string why;
        const bool whole = parses(*text, &why);
        if (whole && choice != 1)
            return text;
        if (whole) {
            // Whole, but of a later moment than what the other files still have.
            reason = path + " is newer than the files saved with it";
            MoveAside(path, "newer than the files saved with it", ".newer");
        } else {
            reason = why;
            MoveAside(path, why);
        }
    }
    if (auto good = ReadText(LastGoodPath(path))) {
        std::string why;
        if (parses(*good, &why)) {
            log_.Write("Restored " + path + " from its last good copy");
            if (missing && notices_)
                notices_->Post("A missing save was restored from its last good copy", path);
            return good;
        }
    }
    if (error)
        *error = reason;
    return std::nullopt;
}

std::optional<std::string> Storage::ReadLastGood(const std::string& path) const {
    return ReadText(LastGoodPath(path));
}

void Storage::WaitForFlushes() {
    flusher_.Drain();
    ReportFlushFailures();
}

void Storage::ReportFlushFailures() {
    std::vector<FlushResult> results;
    {
        std::lock_guard lock(flushedMutex_);
        results.swap(flushResults_);
    }
    for (const FlushResult& r : results) {
        if (!r.ok) {
            SaveFailed(r.path, r.write);
            ReportSaveFailure(r.failure);
        } else {
            SaveDone(r.path, r.write);
        }
    }
}

void Storage::SaveFailed(const std::string& path, std::uint64_t write) {
    std::uint64_t& at = unsaved_[path];
    at = std::max(at, write);
}

void Storage::SaveDone(const std::string& path, std::uint64_t write) {
    // Progress is saved again once every file that failed has been written whole since.
    const auto it = unsaved_.find(path);
    if (it == unsaved_.end() || write <= it->second)
        return;
    unsaved_.erase(it);
    if (unsaved_.empty() && notices_)
        notices_->SavesResumed();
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
    auto refuse = [&](const std::string& why) {
        if (logsRefused_.insert(path).second)
            log_.Write("Not appending to " + path + ": " + why);
        return false;
    };
    // No link followed: a log that names a file elsewhere would have the game write there.
    int fd = ::open(path.c_str(),
                    O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0)
        return refuse(errno == ELOOP ? "it is a symbolic link" : std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return refuse("it is not a regular file");
    }
    if (static_cast<std::uint64_t>(st.st_size) + line.size() >= kMaxLogBytes) {
        ::close(fd);
        const std::string older = path + ".1";
        // The older part it replaces keeps a descriptor until the flusher closes it, so its
        // blocks are let go there.
        const int replaced = ::open(older.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (::rename(path.c_str(), older.c_str()) != 0) {
            if (replaced >= 0)
                ::close(replaced);
            return refuse(std::string("cannot keep its older part: ") + std::strerror(errno));
        }
        if (replaced >= 0)
            flusher_.Post([replaced] { ::close(replaced); });
        fd = ::open(path.c_str(),
                    O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                    0644);
        if (fd < 0)
            return refuse(std::strerror(errno));
    }
    const std::string text = line + '\n';
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    return done == text.size();
}

bool Storage::MoveAside(const std::string& path, const std::string& reason,
                        const std::string& suffix) {
    // An earlier file set aside is someone's data too: never overwrite it.
    std::string aside = path + suffix;
    for (int n = 1; Exists(aside) || FolderExists(aside); ++n)
        aside = path + suffix + "." + std::to_string(n);
    if (::rename(path.c_str(), aside.c_str()) != 0) {
        log_.Write("Could not move unreadable file " + path + " aside: " + std::strerror(errno));
        return false;
    }
    ++changes_;
    if (suffix == ".corrupt") {
        log_.Write("Unreadable file " + path + " (" + reason + ") was moved to " + aside);
        if (notices_)
            notices_->Post("A damaged file was set aside", aside);
    } else {
        log_.Write("File " + path + " (" + reason + ") was moved to " + aside);
        if (notices_)
            notices_->Post("A save that did not match the others was set aside", aside);
    }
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
