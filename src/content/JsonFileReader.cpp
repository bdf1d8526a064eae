#include "content/JsonFileReader.h"

#include <algorithm>
#include <nlohmann/json.hpp>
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

// Builds the value in one pass over the text, knowing the JSON Pointer of each key: stops at a
// nesting deeper than the code that walks the data can follow, and notes each key met again in
// its object (whose later value is kept at the first one's place, as the library's own parse
// keeps it). A first pass that only looked, then the library's parse, read every file twice.
class ValueBuilder {
  public:
    ValueBuilder(SourceLoc file, const std::string& text) : file_(std::move(file)), text_(text) {}

    bool null() { return Put(Json(nullptr)) && Value(); }
    bool boolean(bool b) { return Put(Json(b)) && Value(); }
    bool number_integer(Json::number_integer_t v) { return Put(Json(v)) && Value(); }
    bool number_unsigned(Json::number_unsigned_t v) { return Put(Json(v)) && Value(); }
    bool number_float(Json::number_float_t v, const Json::string_t&) {
        return Put(Json(v)) && Value();
    }
    bool string(Json::string_t& v) { return Put(Json(std::move(v))) && Value(); }
    bool binary(Json::binary_t& v) { return Put(Json::binary(std::move(v))) && Value(); }
    bool start_object(std::size_t) { return Open(Json::object(), false); }
    bool start_array(std::size_t) { return Open(Json::array(), true); }
    bool key(Json::string_t& k) {
        Frame& f = stack_.back();
        f.key = k;
        if (auto it = f.value->find(k); it != f.value->end()) {
            duplicates_.push_back(Here());
            f.slot = &it.value();
        } else
            f.slot = &(*f.value)[k];
        return true;
    }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        syntax_ = SyntaxMessage(text_, e);
        return false;
    }

    bool tooDeep() const { return tooDeep_; }
    const std::string& syntax() const { return syntax_; }
    const std::vector<SourceLoc>& duplicates() const { return duplicates_; }
    Json& root() { return root_; }

  private:
    struct Frame {
        Json* value;
        bool array;
        size_t index;
        std::string key;
        Json* slot;  // the member the key just read names
    };
    // Every value but the one open above it is whole: a container's growth moves no value
    // that a frame points at.
    Json* Put(Json&& v) {
        if (stack_.empty()) {
            root_ = std::move(v);
            return &root_;
        }
        Frame& f = stack_.back();
        if (f.array) {
            f.value->push_back(std::move(v));
            return &f.value->back();
        }
        *f.slot = std::move(v);
        return f.slot;
    }
    bool Open(Json&& empty, bool array) {
        if (stack_.size() >= static_cast<size_t>(JsonFileReader::kMaxDepth)) {
            tooDeep_ = true;
            return false;
        }
        Json* v = Put(std::move(empty));
        stack_.push_back({v, array, 0, "", nullptr});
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
    const std::string& text_;
    Json root_;
    std::vector<Frame> stack_;
    std::vector<SourceLoc> duplicates_;
    std::string syntax_;
    bool tooDeep_ = false;
};

}  // namespace

std::optional<Json> JsonFileReader::Read(const AssetFiles& assets, const std::string& rel) {
    std::string text, error;
    if (!assets.Read(rel, kMaxBytes, text, error)) {
        errors_.Add({rel, ""}, "cannot read file: " + error);
        return std::nullopt;
    }
    ValueBuilder builder(SourceLoc{rel, ""}, text);
    bool parsed = false;
    try {
        parsed = Json::sax_parse(text, &builder);
    } catch (const Json::exception& e) {
        errors_.Add({rel, ""}, SyntaxMessage(text, e));
        return std::nullopt;
    }
    if (builder.tooDeep()) {
        errors_.Add({rel, ""}, "arrays and objects nested more than " + std::to_string(kMaxDepth) +
                                   " levels deep");
        return std::nullopt;
    }
    if (!parsed) {
        errors_.Add({rel, ""}, builder.syntax());
        return std::nullopt;
    }
    for (const auto& at : builder.duplicates())
        errors_.Add(at, "duplicate key");
    return std::move(builder.root());
}

}  // namespace cf
