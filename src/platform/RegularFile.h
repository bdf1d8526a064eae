#pragma once
#include <cstddef>
#include <string>

namespace cf {

// Reads a whole file of the assets folder into memory, refusing at once what is not a plain
// file (a FIFO would block the reader until someone writes, a device may never end) and what
// is larger than the caller allows, so no file can hang the start or fill the memory.
class RegularFile {
  public:
    // False with the reason otherwise ("not a regular file: a FIFO", "larger than 4 MiB: ...",
    // the system's own words); the caller names the file.
    static bool Read(const std::string& path, std::size_t maxBytes, std::string& out,
                     std::string& error);
    // The reason given for a file over the size allowed.
    static std::string TooLarge(std::size_t maxBytes);
};

}  // namespace cf
