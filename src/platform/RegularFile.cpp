/*
 * Opens a path without waiting, checks the open descriptor rather than the path, and reads to the
 * end under a byte limit. Both the size fstat reports and the bytes really read are held to that
 * limit. A failure leaves out empty and the reason in error, and a local guard closes the
 * descriptor on every way out.
 */
#include "platform/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace cf {

namespace {

const char* Kind(mode_t mode) {
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a plain file";
}

// Picks the largest unit that divides evenly, so nothing is rounded: 4194304 gives "4 MiB", while
// 1536 stays "1536 bytes".
std::string Size(std::size_t bytes) {
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= (1u << 10) && bytes % (1u << 10) == 0)
        return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

}  // namespace

std::string RegularFile::TooLarge(std::size_t maxBytes) {
    return "larger than " + Size(maxBytes) + ": not a file of this game";
}

bool RegularFile::Read(const std::string& path, std::size_t maxBytes, std::string& out,
                       std::string& error) {
    out.clear();
    // Not blocking: opening a FIFO for reading would wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = std::string("not a regular file: ") + Kind(st.st_mode);
        return false;
    }
    const auto tooLarge = [&] {
        error = TooLarge(maxBytes);
        out.clear();
        return false;
    };
    if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > maxBytes)
        return tooLarge();
    // One byte more than the size is asked for, so a file that grew since the stat is seen.
    out.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t done = 0;
    for (;;) {
        if (done == out.size()) {
            // A full buffer doubles, but never past one byte over the limit: with limit 10 and
            // size 4 it goes 5, 10, 11, and filling the eleventh byte proves the file too large.
            if (out.size() > maxBytes)
                return tooLarge();
            out.resize(std::min(out.size() * 2, maxBytes + 1));
        }
        const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = std::strerror(errno);
            out.clear();
            return false;
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    if (done > maxBytes)
        return tooLarge();
    // Cuts off the part of the buffer no read filled.
    out.resize(done);
    return true;
}

}  // namespace cf
