/*
 * Turns a game's state into comparable hashes. Of walks the scene depth first, writing each object
 * as canonical text gathered per root name, then hashes those texts and the bytes DataFiles
 * returns into one map of parts. FolderDigest instead folds a whole folder into a single hash. All
 * hashing goes through Fnv, whose result can be passed back in as the seed to continue.
 */
#include "platform/StateDigest.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/ComponentType.h"
#include "platform/Engine.h"
#include "platform/ScenePath.h"

namespace cf {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

// Fixed text for a number: 1.23449 gives "1.234". A value such as -0.0002 would print as "-0.000",
// so it is folded into "0.000" and a tiny change of sign makes no difference.
std::string Rounded(double v) {
    if (!std::isfinite(v))
        return std::isnan(v) ? "nan" : (v > 0 ? "inf" : "-inf");
    std::string s = fmt::format("{:.3f}", v);
    return s == "-0.000" ? "0.000" : s;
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
        out += Rounded(j.get<double>());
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
    } else {
        // Integers, booleans and null end up here. Invalid UTF-8 in a string is replaced, since
        // dump would otherwise throw.
        out += j.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
}

void Visit(const GameObject& o, const std::string& path, std::string& out) {
    const Vec3 p = o.transform().position();
    out += fmt::format("{}|{}{}|{},{},{}|", path, o.activeSelf() ? 'a' : '-',
                       o.activeInHierarchy() ? 'h' : '-', Rounded(p.x), Rounded(p.y), Rounded(p.z));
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
    // Paths as ScenePath writes them, counted once per parent.
    std::map<std::string, int> count, seen;
    // Counted in a pass of its own, because the first of several namesakes already needs its
    // index: children Crate, Lamp, Crate become /Crate[0], /Lamp and /Crate[1]. Children marked
    // for destruction take no index.
    for (const Transform* child : o.transform().children())
        if (!child->gameObject().destroyRequested())
            ++count[child->gameObject().name];
    for (const Transform* child : o.transform().children()) {
        const GameObject& c = child->gameObject();
        if (c.destroyRequested())
            continue;
        const int k = seen[c.name]++;
        Visit(c, path + "/" + c.name + (count[c.name] > 1 ? "[" + std::to_string(k) + "]" : ""),
              out);
    }
}

// Folder names count only at the top: events/a.log is left out, saves/events/a.log is not. The
// tails match at any depth.
bool LeftOut(const std::string& relative) {
    auto ends = [&](const char* tail) {
        const std::string t = tail;
        return relative.size() >= t.size() &&
               relative.compare(relative.size() - t.size(), t.size(), t) == 0;
    };
    return relative.rfind("events/", 0) == 0 || relative.rfind("recordings/", 0) == 0 ||
           ends(".good") || ends(".tmp");
}

}  // namespace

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
        // The generic form has forward slashes, which the prefixes in LeftOut rely on.
        const std::string relative = fs::relative(it->path(), root, ec).generic_string();
        if (ec || LeftOut(relative))
            continue;
        if (auto text = engine.storage.ReadText(it->path().string()))
            files[relative] = std::move(*text);
    }
    return files;
}

StateDigest::Parts StateDigest::Of(Engine& engine) {
    std::map<std::string, std::string> scene;  // text per root name
    g_dataFolder = engine.storage.dataFolder();
    const ScenePath::Batch batch(engine.scene);
    // Roots sharing a name append to one text in the order Roots gives them, so that order is part
    // of the digest.
    for (const GameObject* root : engine.scene.Roots())
        Visit(*root, ScenePath::Of(*root), scene[root->name]);
    g_dataFolder.clear();
    Parts parts;
    for (const auto& [name, text] : scene)
        parts["scene:" + name] = Hex(Fnv(text));
    for (const auto& [path, bytes] : DataFiles(engine))
        parts["file:" + path] = Hex(Fnv(bytes));
    return parts;
}

std::string StateDigest::FolderDigest(const std::string& folder) {
    std::vector<std::pair<std::string, fs::path>> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec))
            files.emplace_back(fs::relative(it->path(), folder, ec).generic_string(), it->path());
    // Directory iteration order is unspecified; sorting by relative name makes the hash
    // repeatable.
    std::sort(files.begin(), files.end());
    std::uint64_t h = Fnv("");
    for (const auto& [name, path] : files) {
        // The zero byte ends the name: without it, file a holding bc would hash like file ab
        // holding c.
        h = Fnv(name + '\0', h);
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (!f)
            continue;
        // Reading in 64 KiB pieces gives the same hash as reading the file whole, because h
        // carries over.
        std::string chunk(1 << 16, '\0');
        while (const size_t n = std::fread(chunk.data(), 1, chunk.size(), f))
            h = Fnv(chunk.substr(0, n), h);
        std::fclose(f);
    }
    return Hex(h);
}

}  // namespace cf
