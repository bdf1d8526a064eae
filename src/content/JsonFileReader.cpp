#include "content/JsonFileReader.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

#include "platform/AssetFiles.h"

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

// Reads the text once without building anything, to know the JSON Pointer of each key and to
// stop at a nesting deeper than the code that walks the data can follow. (The parser's own
// callback would do as well, but it looks over every array again at each object's end, so a
// list of many objects took minutes.)
class KeyScanner {
  public:
    explicit KeyScanner(SourceLoc file) : file_(std::move(file)) {}

    bool null() { return Value(); }
    bool boolean(bool) { return Value(); }
    bool number_integer(Json::number_integer_t) { return Value(); }
    bool number_unsigned(Json::number_unsigned_t) { return Value(); }
    bool number_float(Json::number_float_t, const Json::string_t&) { return Value(); }
    bool string(Json::string_t&) { return Value(); }
    bool binary(Json::binary_t&) { return Value(); }
    bool start_object(std::size_t) { return Open(false); }
    bool start_array(std::size_t) { return Open(true); }
    bool key(Json::string_t& k) {
        Frame& f = stack_.back();
        f.key = k;
        if (!f.keys.insert(k).second)
            duplicates_.push_back(Here());
        return true;
    }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        return false;  // the parse that builds the value reports it
    }

    bool tooDeep() const { return tooDeep_; }
    const std::vector<SourceLoc>& duplicates() const { return duplicates_; }

  private:
    struct Frame {
        bool array;
        size_t index;
        std::string key;
        std::set<std::string> keys;
    };
    bool Open(bool array) {
        if (stack_.size() >= static_cast<size_t>(JsonFileReader::kMaxDepth)) {
            tooDeep_ = true;
            return false;
        }
        stack_.push_back({array, 0, "", {}});
        return true;
    }
    bool Close() {
        stack_.pop_back();
        return Value();
    }
    bool Value() {
        if (!stack_.empty() && stack_.back().array)
            ++stack_.back().index;
        return true;
    }
    SourceLoc Here() const {
        SourceLoc at = file_;
        for (const Frame& f : stack_)
            at = f.array ? at.Index(f.index) : at.Key(f.key);
        return at;
    }

    SourceLoc file_;
    std::vector<Frame> stack_;
    std::vector<SourceLoc> duplicates_;
    bool tooDeep_ = false;
};

}  // namespace

std::optional<Json> JsonFileReader::Read(const AssetFiles& assets, const std::string& rel) {
    std::string text, error;
    if (!assets.Read(rel, kMaxBytes, text, error)) {
        errors_.Add({rel, ""}, "cannot read file: " + error);
        return std::nullopt;
    }
    KeyScanner scanner(SourceLoc{rel, ""});
    Json::sax_parse(text, &scanner);
    if (scanner.tooDeep()) {
        errors_.Add({rel, ""}, "arrays and objects nested more than " + std::to_string(kMaxDepth) +
                                   " levels deep");
        return std::nullopt;
    }
    try {
        Json j = Json::parse(text);
        for (const auto& at : scanner.duplicates())
            errors_.Add(at, "duplicate key");
        return j;
    } catch (const Json::exception& e) {
        errors_.Add({rel, ""}, SyntaxMessage(text, e));
        return std::nullopt;
    }
}

}  // namespace cf
