#include "platform/StateDigest.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "platform/AssetFolder.h"
#include "platform/ComponentType.h"
#include "platform/Engine.h"
#include "platform/ScenePath.h"

namespace cf {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

// Thousandths, as a whole number: cheaper than a decimal print and the same to the digest.
void AppendRounded(double v, std::string& out) {
    if (!std::isfinite(v)) {
        out += std::isnan(v) ? "nan" : (v > 0 ? "inf" : "-inf");
        return;
    }
    const double scaled = std::round(v * 1000.0);
    if (std::fabs(scaled) >= 9.0e15) {
        out += fmt::format("{:.0f}", scaled);
        return;
    }
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, static_cast<long long>(scaled)).ptr;
    out.append(text, end);
}

// Where the data folder is says nothing about the game: paths under it are written relative.
thread_local std::string g_dataFolder;

// Canonical text of a field's value, numbers rounded.
void Canonical(const Json& j, std::string& out) {
    if (j.is_string() && !g_dataFolder.empty()) {
        const std::string& text = j.get_ref<const std::string&>();
        out +=
            text.rfind(g_dataFolder, 0) == 0 ? "<data>" + text.substr(g_dataFolder.size()) : text;
    } else if (j.is_number_float()) {
        AppendRounded(j.get<double>(), out);
    } else if (j.is_array()) {
        out += '[';
        for (const Json& e : j) {
            Canonical(e, out);
            out += ',';
        }
        out += ']';
    } else if (j.is_object()) {
        out += '{';
        for (const auto& [k, v] : j.items()) {
            out += k;
            out += ':';
            Canonical(v, out);
            out += ',';
        }
        out += '}';
    } else if (j.is_number_integer() || j.is_boolean() || j.is_null()) {
        // As dump spells them, without a serializer per value.
        if (j.is_null()) {
            out += "null";
        } else if (j.is_boolean()) {
            out += j.get<bool>() ? "true" : "false";
        } else {
            char text[24];
            const auto end =
                j.is_number_unsigned()
                    ? std::to_chars(text, text + sizeof text, j.get<std::uint64_t>()).ptr
                    : std::to_chars(text, text + sizeof text, j.get<std::int64_t>()).ptr;
            out.append(text, end);
        }
    } else {
        out += j.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
}

// An object's place in the hierarchy: each name from the root with its place among its
// siblings, which says as much as a scene path and needs no counting of names. (Roots of one
// name share their part; their objects keep the scene's order in it.)
void AppendPlace(const GameObject& o, std::string& out) {
    const Transform* parent = o.transform().parent();
    if (!parent) {
        out += o.name;
        return;
    }
    AppendPlace(parent->gameObject(), out);
    const auto& siblings = parent->children();
    const auto index = static_cast<size_t>(
        std::find(siblings.begin(), siblings.end(), &o.transform()) - siblings.begin());
    out += '/';
    out += o.name;
    out += '#';
    char text[24];
    out.append(text, std::to_chars(text, text + sizeof text, index).ptr);
}

// One object's line: its place, active flags, position and every declared field.
void Record(const GameObject& o, std::string& out) {
    AppendPlace(o, out);
    out += '|';
    out += o.activeSelf() ? 'a' : '-';
    out += o.activeInHierarchy() ? 'h' : '-';
    out += '|';
    const Vec3 p = o.transform().position();
    AppendRounded(p.x, out);
    out += ',';
    AppendRounded(p.y, out);
    out += ',';
    AppendRounded(p.z, out);
    out += '|';
    for (const auto& c : o.components()) {
        if (c->destroyRequested())
            continue;
        out += c->TypeName();
        out += c->enabled() ? '+' : '-';
        if (const ComponentType* t = c->type())
            for (const auto& f : t->fields) {
                out += f.name;
                out += '=';
                Canonical(f.write(*c), out);
                out += ';';
            }
    }
    out += '\n';
}

const GameObject& RootOf(const GameObject& o) {
    const Transform* t = &o.transform();
    while (t->parent())
        t = t->parent();
    return t->gameObject();
}

// Hashes the lines of the live objects whose place in the scene's list (counted from 0) is
// slot modulo every, each into its root's part. Only those are looked at: the list itself is
// passed over without touching the others.
void HashObjects(Engine& engine, std::uint64_t slot, std::uint64_t every,
                 std::map<std::string, std::uint64_t>& parts) {
    g_dataFolder = engine.storage.dataFolder();
    // References name their targets by scene path: each sibling group is counted once.
    const ScenePath::Batch batch(engine.scene);
    // A count down rather than a division per object: the list is thousands long and only
    // one in every is looked at.
    std::uint64_t skip = slot;
    std::string line;
    // Objects of one root come together in the list: its part is looked up once for them.
    const GameObject* lastRoot = nullptr;
    std::uint64_t* part = nullptr;
    for (const auto& o : engine.scene.objects()) {
        if (skip-- != 0)
            continue;
        skip = every - 1;
        if (o->destroyRequested())
            continue;
        line.clear();
        Record(*o, line);
        const GameObject& root = RootOf(*o);
        if (&root != lastRoot) {
            part = &parts.try_emplace(root.name, StateDigest::Fnv("")).first->second;
            lastRoot = &root;
        }
        *part = StateDigest::Fnv(line, *part);
    }
    g_dataFolder.clear();
}

}  // namespace

bool StateDigest::ReadBack(const std::string& relative) {
    auto ends = [&](const char* tail) {
        const std::string t = tail;
        return relative.size() >= t.size() &&
               relative.compare(relative.size() - t.size(), t.size(), t) == 0;
    };
    // A name with a space or a control character in it is none the game gives, and a
    // recording's line could not carry it.
    for (const unsigned char c : relative)
        if (c <= ' ' || c == 0x7f)
            return false;
    return !relative.empty() && relative.rfind("events/", 0) != 0 &&
           relative.rfind("recordings/", 0) != 0 && !ends(".good") && !ends(".tmp") &&
           !ends(".corrupt") && relative.find(".corrupt.") == std::string::npos;
}

// FNV-1a: xor before multiply, wrapping at 64 bits. Bytes are taken unsigned, as a sign-extended
// char would disturb the upper bits. Hashing a, then b with that result as h, equals hashing the
// two joined.
std::uint64_t StateDigest::Fnv(const std::string& bytes, std::uint64_t h) {
    for (const unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// Padded to 16 digits, so 255 gives 00000000000000ff.
std::string StateDigest::Hex(std::uint64_t v) {
    return fmt::format("{:016x}", v);
}

std::map<std::string, std::string> StateDigest::DataFiles(Engine& engine) {
    std::map<std::string, std::string> files;
    const fs::path root = engine.storage.dataFolder();
    std::error_code ec;
    if (root.empty() || !fs::is_directory(root, ec))
        return files;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec))
            continue;
        const std::string relative = fs::relative(it->path(), root, ec).generic_string();
        if (ec || !ReadBack(relative))
            continue;
        if (auto text = engine.storage.ReadText(it->path().string()))
            files[relative] = std::move(*text);
    }
    return files;
}

StateDigest::Parts StateDigest::Of(Engine& engine) {
    std::map<std::string, std::uint64_t> scene;
    HashObjects(engine, 0, 1, scene);
    Parts parts;
    for (const auto& [name, hash] : scene)
        parts["scene:" + name] = Hex(hash);
    for (const auto& [path, bytes] : DataFiles(engine))
        parts["file:" + path] = Hex(Fnv(bytes));
    return parts;
}

std::optional<StateDigest::Parts> StateDigest::Spread::Step(Engine& engine) {
    const std::uint64_t frame = engine.time.frame;
    HashObjects(engine, frame % every_, every_, scene_);
    if (frame % every_ != 0)
        return std::nullopt;
    Parts parts;
    for (const auto& [name, hash] : scene_)
        parts["scene:" + name] = Hex(hash);
    scene_.clear();
    // The files change only when the game replaces one: read again only then.
    if (!filesRead_ || engine.storage.changes() != filesAt_) {
        files_.clear();
        for (const auto& [path, bytes] : DataFiles(engine))
            files_["file:" + path] = Hex(Fnv(bytes));
        filesAt_ = engine.storage.changes();
        filesRead_ = true;
    }
    parts.insert(files_.begin(), files_.end());
    return parts;
}

bool StateDigest::PlayedBy(const std::string& relative) {
    // The renderer's and the sound's alone: models and their catalogue of looks (colours,
    // clips, light), sounds, fonts and notes. Rules, levels, templates and the scene stay, as
    // does any file not known to be look alone.
    static const char* const kLooks[] = {"models/", "audio/", "render/", "fonts/"};
    for (const char* folder : kLooks)
        if (relative.rfind(folder, 0) == 0)
            return false;
    const std::string ext = fs::path(relative).extension().string();
    return ext != ".glb" && ext != ".wav" && ext != ".ogg" && ext != ".ttf" && ext != ".otf" &&
           ext != ".png" && ext != ".md";
}

std::string StateDigest::AssetsDigest(const std::string& folder) {
    return AssetsDigest(AssetFolder({folder}));
}

std::string StateDigest::AssetsDigest(const AssetFiles& assets) {
    // Far past any file the loader takes (JsonFileReader's 4 MiB), so none is cut short.
    constexpr std::size_t kMaxBytes = 64u << 20;
    std::vector<std::string> all;
    std::string error;
    assets.List("", true, all, error);
    std::uint64_t h = Fnv("");
    for (const std::string& name : all) {
        if (!PlayedBy(name))
            continue;
        // What cannot be read (a FIFO, no permission) counts by its name alone.
        std::string bytes;
        assets.Read(name, kMaxBytes, bytes, error);
        h = Fnv(name + '\0', h);
        h = Fnv(bytes, h);
    }
    return Hex(h);
}

}  // namespace cf
