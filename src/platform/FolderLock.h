#pragma once
#include <string>

namespace cf {

// An advisory lock on a folder, held from Acquire until the lock is destroyed. Two games on one
// data folder would each overwrite what the other saved; the second one finds the lock taken.
class FolderLock {
  public:
    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // False, with why in *error, when the folder cannot be opened or another process (or
    // another lock in this one) holds it. Creates nothing: the folder must exist.
    bool Acquire(const std::string& folder, std::string* error);
    bool held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

}  // namespace cf
