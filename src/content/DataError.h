#pragma once
#include <string>

namespace cf {

// One problem found in the assets folder.
struct DataError {
    std::string file;  // relative to the assets folder, e.g. "levels/level_01.json"
    std::string path;  // JSON Pointer into the file, e.g. "/children/2/components/0/speed"
    std::string message;

    // "file: path: message"; the path part is left out when the problem is the whole file.
    std::string ToString() const {
        return path.empty() ? file + ": " + message : file + ": " + path + ": " + message;
    }
};

}  // namespace cf
