/*
 * Loads a model's bytes and decides whether they may go on to the glTF parser. Check walks the
 * container from its header through the JSON chunk to an optional BIN chunk, and parses the JSON
 * only once its size and nesting are within limits. Checker then compares the sizes the document
 * claims with the bytes present, each stage relying on what the one before it recorded. The first
 * failure ends the check and leaves its reason in the error string.
 */
#include "platform/GlbFile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>

#include "platform/AssetFiles.h"

namespace cf {

namespace {

using Json = nlohmann::json;

constexpr std::uint32_t kMagic = 0x46546C67;      // "glTF"
constexpr std::uint32_t kJsonChunk = 0x4E4F534A;  // "JSON"
constexpr std::uint32_t kBinChunk = 0x004E4942;   // "BIN\0"

// Copies the bytes out because the offset need not be aligned for a 32-bit read. The value takes
// the machine's byte order, and glTF is little-endian, so this counts on a little-endian machine.
// The caller makes sure that at + 4 lies within b.
std::uint32_t Word(const std::vector<unsigned char>& b, std::size_t at) {
    std::uint32_t w = 0;
    std::memcpy(&w, b.data() + at, 4);
    return w;
}

// Every size and offset in the JSON is a whole number that fits the file; anything else
// (negative, fractional, absurd) is refused before it enters any arithmetic.
class Checker {
  public:
    // Holds references to the document and the error string, so both must outlive the checker.
    Checker(const Json& doc, std::uint64_t binBytes, std::string& error)
        : doc_(doc), binBytes_(binBytes), error_(error) {}

    bool Run() {
        if (!doc_.is_object())
            return Fail("the JSON part is not an object");
        // The order matters: Views needs the buffer's size from Buffers, and Accessors needs the
        // list Views fills. That list is only appended to, so a checker serves a single run.
        return Buffers() && Images() && Views() && Accessors();
    }

  private:
    bool Fail(const std::string& why) {
        error_ = why;
        return false;
    }

    // Null means the key is absent, which callers accept as an empty list. A key present with a
    // JSON null is found here and then refused as not being a list.
    const Json* List(const char* key) {
        const auto it = doc_.find(key);
        return it == doc_.end() ? nullptr : &*it;
    }

    // A whole number from 0 to 2^32 - 1; `fallback` when absent and not required.
    bool Number(const Json& o, const char* key, bool required, std::uint64_t fallback,
                std::uint64_t& out, const std::string& what) {
        const auto it = o.find(key);
        if (it == o.end()) {
            out = fallback;
            return required ? Fail(what + " has no " + key) : true;
        }
        // The JSON library stores a plain non-negative integer as unsigned, so -1, 2.5 and even
        // 4.0 are refused. The 32-bit cap is what keeps the 64-bit sums in Views and Accessors
        // from wrapping.
        if (!it->is_number_unsigned() || it->get<std::uint64_t>() > 0xFFFFFFFFu)
            return Fail(what + " has a " + key + " that is not a size");
        out = it->get<std::uint64_t>();
        return true;
    }

    bool Buffers() {
        const Json* list = List("buffers");
        if (!list)
            return true;
        if (!list->is_array())
            return Fail("\"buffers\" is not a list");
        if (list->size() > 1)
            return Fail("a model has one buffer, its BIN chunk; this one lists " +
                        std::to_string(list->size()));
        // Runs at most once, since longer lists were refused above; hence the fixed "buffer 0" in
        // the messages.
        for (const Json& b : *list) {
            if (!b.is_object())
                return Fail("buffer 0 is not an object");
            if (b.contains("uri"))
                return Fail("buffer 0 names an outside file (\"uri\"): a model is one .glb");
            if (!Number(b, "byteLength", true, 0, bufferBytes_, "buffer 0"))
                return false;
            // The claim may be smaller than the chunk, which is padded to a multiple of 4: 10
            // bytes of data sit in a chunk of 12. Views are then held to the 10, not the 12.
            if (bufferBytes_ > binBytes_)
                return Fail("buffer 0 claims " + std::to_string(bufferBytes_) +
                            " bytes; the BIN chunk holds " + std::to_string(binBytes_));
            hasBuffer_ = true;
        }
        return true;
    }

    bool Images() {
        const Json* list = List("images");
        if (!list)
            return true;
        if (!list->is_array())
            return Fail("\"images\" is not a list");
        // Looks for outside files and nothing else; an entry that is not an object is passed over
        // here.
        for (std::size_t i = 0; i < list->size(); ++i)
            if ((*list)[i].is_object() && (*list)[i].contains("uri"))
                return Fail("image " + std::to_string(i) +
                            " names an outside file (\"uri\"): a model is one .glb");
        return true;
    }

    bool Views() {
        const Json* list = List("bufferViews");
        if (!list)
            return true;
        if (!list->is_array())
            return Fail("\"bufferViews\" is not a list");
        for (std::size_t i = 0; i < list->size(); ++i) {
            const Json& v = (*list)[i];
            const std::string what = "buffer view " + std::to_string(i);
            if (!v.is_object())
                return Fail(what + " is not an object");
            std::uint64_t buffer = 0, offset = 0, length = 0, stride = 0;
            if (!Number(v, "buffer", true, 0, buffer, what) ||
                !Number(v, "byteOffset", false, 0, offset, what) ||
                !Number(v, "byteLength", true, 0, length, what) ||
                !Number(v, "byteStride", false, 0, stride, what))
                return false;
            // Buffer 0 is the one index that can exist, and without a buffer in the document even
            // that names nothing.
            if (buffer != 0 || !hasBuffer_)
                return Fail(what + " names no buffer");
            if (offset + length > bufferBytes_)
                return Fail(what + " reaches past the end of its buffer");
            // Zero stands for an absent stride and means the elements are packed one after
            // another; Accessors replaces it with the element's size.
            if (stride != 0 && (stride < 4 || stride > 252 || stride % 4 != 0))
                return Fail(what + " has a byteStride outside 4 to 252 in steps of 4");
            // Each view is either stored or ends the run, so a view's place here equals its index
            // in the JSON, by which accessors name it.
            views_.push_back({length, stride});
        }
        return true;
    }

    bool Accessors() {
        const Json* list = List("accessors");
        if (!list)
            return true;
        if (!list->is_array())
            return Fail("\"accessors\" is not a list");
        for (std::size_t i = 0; i < list->size(); ++i) {
            const Json& a = (*list)[i];
            const std::string what = "accessor " + std::to_string(i);
            if (!a.is_object())
                return Fail(what + " is not an object");
            if (a.contains("sparse"))
                return Fail(what + " is sparse; the game reads only whole accessors");
            std::uint64_t view = 0, offset = 0, count = 0, component = 0;
            if (!Number(a, "bufferView", true, 0, view, what) ||
                !Number(a, "byteOffset", false, 0, offset, what) ||
                !Number(a, "count", true, 0, count, what) ||
                !Number(a, "componentType", true, 0, component, what))
                return false;
            if (view >= views_.size())
                return Fail(what + " names no buffer view");
            const std::uint64_t size = ComponentBytes(component);
            // A missing type becomes a JSON null, for which Width answers 0, so it is refused
            // together with unknown names.
            const std::uint64_t width = Width(a.value("type", Json()));
            if (size == 0 || width == 0)
                return Fail(what + " has an unknown componentType or type");
            // Must come before the size sum below: count is unsigned, and count - 1 would wrap
            // round for 0.
            if (count == 0)
                return Fail(what + " holds no elements");
            // Every value is at most 2^32, so none of these sums can overflow.
            const std::uint64_t element = size * width;
            const std::uint64_t stride = views_[view].stride ? views_[view].stride : element;
            // The last element needs its own bytes but not a full stride. Three float VEC3s (12
            // bytes each) at offset 4 with stride 16 need 4 + 16 * 2 + 12 = 48 bytes, so a view of
            // 48 holds them and one of 47 does not.
            if (offset + stride * (count - 1) + element > views_[view].length)
                return Fail(what + " claims " + std::to_string(count) +
                            " elements; its buffer view holds fewer");
        }
        return true;
    }

    // Bytes in one component; 0 marks a code that is not known, which Accessors refuses.
    static std::uint64_t ComponentBytes(std::uint64_t type) {
        switch (type) {
            case 5120:  // byte
            case 5121:  // unsigned byte
                return 1;
            case 5122:  // short
            case 5123:  // unsigned short
                return 2;
            case 5125:  // unsigned int
            case 5126:  // float
                return 4;
            default:
                return 0;
        }
    }

    // Components in one element, so a VEC3 of floats is 3 * 4 = 12 bytes. Names must match
    // exactly, case included; anything else gives 0.
    static std::uint64_t Width(const Json& type) {
        if (!type.is_string())
            return 0;
        const std::string& t = type.get_ref<const std::string&>();
        for (const auto& [name, n] : {std::pair<const char*, int>{"SCALAR", 1},
                                      {"VEC2", 2},
                                      {"VEC3", 3},
                                      {"VEC4", 4},
                                      {"MAT2", 4},
                                      {"MAT3", 9},
                                      {"MAT4", 16}})
            if (t == name)
                return static_cast<std::uint64_t>(n);
        return 0;
    }

    struct View {
        std::uint64_t length, stride;
    };
    const Json& doc_;
    const std::uint64_t binBytes_;
    std::string& error_;
    // Kept apart from the size, because a buffer of zero bytes still counts as a buffer.
    bool hasBuffer_ = false;
    std::uint64_t bufferBytes_ = 0;
    std::vector<View> views_;
};

}  // namespace

// The size cap goes to the asset reader along with the path. On failure bytes keeps its old
// content and the reader's reason gets a prefix. The content is not examined here; that is left to
// Check.
bool GlbFile::Read(const AssetFiles& assets, const std::string& path,
                   std::vector<unsigned char>& bytes, std::string& error) {
    std::string text;
    if (!assets.Read(path, kMaxBytes, text, error)) {
        error = "cannot be read: " + error;
        return false;
    }
    bytes.assign(text.begin(), text.end());
    return true;
}

// Scans the raw text in one loop without recursion, so deep nesting costs it no stack. The text
// need not be valid JSON: {"a":[1,{}]} gives 3, and a closing bracket with nothing open is
// ignored, which keeps depth from going negative.
int GlbFile::JsonDepth(std::string_view json, int limit) {
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (const char c : json) {
        if (inString) {
            // The character after a backslash is skipped, so \" does not end the string, while in
            // \\" the second backslash is used up and the quote does.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            if (deepest > limit)
                return deepest;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

bool GlbFile::Check(const std::vector<unsigned char>& bytes, std::string& error) {
    const auto fail = [&](const std::string& why) {
        error = why;
        return false;
    };
    // The 12-byte file header and the 8-byte header of the first chunk. The fixed reads below, the
    // last at offset 16, rely on this.
    if (bytes.size() < 20)
        return fail("too short for a glTF binary");
    if (bytes.size() > kMaxBytes)
        return fail("larger than " + std::to_string(kMaxBytes >> 20) + " MiB");
    if (Word(bytes, 0) != kMagic)
        return fail("not a glTF binary (no \"glTF\" at its start)");
    if (Word(bytes, 4) != 2)
        return fail("not glTF 2.0 (version " + std::to_string(Word(bytes, 4)) + ")");
    if (Word(bytes, 8) != bytes.size())
        return fail("cut short or padded: its header gives " + std::to_string(Word(bytes, 8)) +
                    " bytes, the file has " + std::to_string(bytes.size()));
    // Widened to 64 bits so that adding offsets to a length taken from the file cannot wrap.
    const std::uint64_t jsonBytes = Word(bytes, 12);
    if (Word(bytes, 16) != kJsonChunk)
        return fail("its first chunk is not JSON");
    if (jsonBytes > kMaxJsonBytes)
        return fail("its JSON part is larger than " + std::to_string(kMaxJsonBytes >> 20) + " MiB");
    if (jsonBytes == 0 || 20 + jsonBytes > bytes.size() || jsonBytes % 4 != 0)
        return fail("its JSON chunk does not fit the file");
    std::uint64_t binBytes = 0;
    const std::uint64_t binAt = 20 + jsonBytes;
    // A file may end right after its JSON chunk; binBytes then stays 0, and a buffer claiming any
    // bytes is refused later.
    if (binAt < bytes.size()) {
        if (binAt + 8 > bytes.size())
            return fail("its BIN chunk is cut short");
        binBytes = Word(bytes, binAt);
        if (Word(bytes, binAt + 4) != kBinChunk)
            return fail("its second chunk is not BIN");
        // With 100 bytes of JSON the BIN header sits at 120, so 20 bytes of data need a file of at
        // least 120 + 8 + 20 = 148. Bytes beyond that chunk are not looked at.
        if (binAt + 8 + binBytes > bytes.size() || binBytes % 4 != 0)
            return fail("its BIN chunk does not fit the file");
    }
    const std::string_view json(reinterpret_cast<const char*>(bytes.data()) + 20,
                                static_cast<std::size_t>(jsonBytes));
    // Measured before parsing, so text that nests too deeply is never built into a document.
    if (JsonDepth(json, kMaxJsonDepth) > kMaxJsonDepth)
        return fail("its JSON nests deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    // The last argument turns exceptions off; bad text comes back as a discarded value instead.
    const Json doc = Json::parse(json.begin(), json.end(), nullptr, false);
    if (doc.is_discarded())
        return fail("its JSON part is not valid JSON");
    return Checker(doc, binBytes, error).Run();
}

}  // namespace cf
