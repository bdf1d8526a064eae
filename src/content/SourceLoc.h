#pragma once
#include <cstddef>
#include <string>

namespace cf {

// Where a value was written: a file of the assets folder and a JSON Pointer into it.
struct SourceLoc {
    std::string file;
    std::string pointer;

    SourceLoc Key(const std::string& key) const {
        std::string escaped;
        for (char ch : key) {
            if (ch == '~')
                escaped += "~0";
            else if (ch == '/')
                escaped += "~1";
            else
                escaped += ch;
        }
        return {file, pointer + "/" + escaped};
    }
    SourceLoc Index(std::size_t i) const { return {file, pointer + "/" + std::to_string(i)}; }
};

}  // namespace cf
