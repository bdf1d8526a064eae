/*
 * Reads a whole file into memory, parses it and reports what goes wrong to the shared error sink.
 * As nlohmann's parser works through the text it calls DuplicateKeyFinder at each event, and the
 * finder keeps a stack of the open objects and arrays to tell where a key stands. Repeated keys
 * are reported only after a successful parse, and the parsed value is still returned, so an empty
 * result means an unreadable or malformed file, not a repeated key.
 */
#include "content/JsonFileReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <vector>

namespace cf {

namespace {

using Json = nlohmann::ordered_json;

std::string SyntaxMessage(const std::string& text, const Json::exception& e) {
    std::string what = e.what();
    if (auto close = what.find("] "); close != std::string::npos)
        what = what.substr(close + 2);
    const auto* pe = dynamic_cast<const Json::parse_error*>(&e);
    if (!pe || pe->byte == 0)
        return "invalid JSON: " + what;
    if (auto s = what.find("syntax error"); s != std::string::npos)
        what = what.substr(s);
    // nlohmann counts the bytes read up to and including the offending one.
    const size_t end = std::min(static_cast<size_t>(pe->byte - 1), text.size());
    size_t line = 1, lineStart = 0;
    for (size_t i = 0; i < end; ++i)
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    return "invalid JSON at line " + std::to_string(line) + ", column " +
           std::to_string(end - lineStart + 1) + ": " + what;
}

// Follows the parse to know the JSON Pointer of each key.
class DuplicateKeyFinder {
  public:
    explicit DuplicateKeyFinder(SourceLoc file) : file_(std::move(file)) {}

    bool operator()(int, Json::parse_event_t event, Json& parsed) {
        using E = Json::parse_event_t;
        switch (event) {
            case E::object_start:
                stack_.push_back({false, 0, "", {}});
                break;
            case E::array_start:
                stack_.push_back({true, 0, "", {}});
                break;
            case E::key: {
                Frame& f = stack_.back();
                f.key = parsed.get<std::string>();
                if (!f.keys.insert(f.key).second)
                    duplicates_.push_back(Here());
                break;
            }
            case E::object_end:
            case E::array_end:
                stack_.pop_back();
                // A closed container is itself one element of the array around it, so the outer
                // index moves on only after the pop.
                Advance();
                break;
            case E::value:
                Advance();
                break;
        }
        // Returning false would make the parser discard the value.
        return true;
    }
    const std::vector<SourceLoc>& duplicates() const { return duplicates_; }

  private:
    struct Frame {
        bool array;
        size_t index;
        std::string key;
        std::set<std::string> keys;
    };
    void Advance() {
        if (!stack_.empty() && stack_.back().array)
            ++stack_.back().index;
    }
    // Joins the position in each open container: key "a", element 2, key "b" gives "/a/2/b".
    SourceLoc Here() const {
        SourceLoc at = file_;
        for (const Frame& f : stack_)
            at = f.array ? at.Index(f.index) : at.Key(f.key);
        return at;
    }

    SourceLoc file_;
    std::vector<Frame> stack_;
    std::vector<SourceLoc> duplicates_;
};

}  // namespace

std::optional<Json> JsonFileReader::Read(const std::filesystem::path& full,
                                         const std::string& rel) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(full, ec)) {
        errors_.Add({rel, ""}, "cannot read file: not a regular file");
        return std::nullopt;
    }
    std::ifstream in(full, std::ios::binary);
    if (!in) {
        errors_.Add({rel, ""}, std::string("cannot read file: ") + std::strerror(errno));
        return std::nullopt;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        errors_.Add({rel, ""}, "cannot read file");
        return std::nullopt;
    }
    DuplicateKeyFinder finder(SourceLoc{rel, ""});
    try {
        // The parser takes its callback by value; without std::ref the duplicates would be
        // collected in a copy and finder would stay empty.
        Json j = Json::parse(text, std::ref(finder));
        for (const auto& at : finder.duplicates())
            errors_.Add(at, "duplicate key");
        return j;
    } catch (const Json::exception& e) {
        errors_.Add({rel, ""}, SyntaxMessage(text, e));
        return std::nullopt;
    }
}

}  // namespace cf
