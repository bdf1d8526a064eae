#pragma once
#include <string>

namespace cf {

// One problem found in the assets folder. A warning is content the game handles but that is
// probably a mistake: it is reported and the content still loads.
struct DataError {
    std::string file;  // relative to the assets folder, e.g. "levels/level_01.json"
    std::string path;  // JSON Pointer into the file, e.g. "/children/2/components/0/speed"
    std::string message;
    bool warning = false;

    // "file: path: message", with "warning: " before the message of a warning; the path part is
    // left out when the problem is the whole file.
    std::string ToString() const {
        const std::string text = (warning ? "warning: " : "") + message;
        return path.empty() ? file + ": " + text : file + ": " + path + ": " + text;
    }
};

}  // namespace cf
