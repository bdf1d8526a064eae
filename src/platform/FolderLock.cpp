/*
 * Opens the folder and takes a non-blocking exclusive flock on it; the lock lasts as long as the
 * descriptor kept in fd_, which the destructor closes.
 */
#include "platform/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace cf {

FolderLock::~FolderLock() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool FolderLock::Acquire(const std::string& folder, std::string* error) {
    // The folder itself is locked, so no lock file is left behind or shared with anything.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = "cannot open the data folder " + folder + ": " + std::strerror(errno);
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved at once, since close may overwrite errno before the message is built.
        const int err = errno;
        ::close(fd);
        if (error)
            *error = err == EWOULDBLOCK
                         ? "the data folder " + folder + " is in use by another game"
                         : "cannot lock the data folder " + folder + ": " + std::strerror(err);
        return false;
    }
    // An earlier lock is given up only once the new one is held, so a failed Acquire leaves it in
    // place.
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
    return true;
}

}  // namespace cf
