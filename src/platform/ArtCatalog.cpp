/*
 * Reads the art catalogue from JSON and then loads the models it names. FromJson must come first:
 * it checks each section, notes each fault as a problem with its path in the file and carries on,
 * so one pass can report many faults. LoadModels then reads the model files on several threads,
 * ties each mesh to its model and drops the meshes whose file or clips are not there. The Find
 * methods look names up in the maps these two steps leave behind.
 */
#include "platform/ArtCatalog.h"

#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "platform/ParallelFor.h"

namespace cf {

namespace {

// Threads the models are read on, the caller's included.
constexpr size_t kLoadThreads = 4;

using Json = nlohmann::ordered_json;

// On failure out keeps its old value, so a default stands when the JSON value is not a number. A
// number is stored before the caller checks its range.
bool ReadFloat(const Json& j, float& out) {
    if (!j.is_number() || !std::isfinite(j.get<double>()))
        return false;
    out = j.get<float>();
    return true;
}

// The length must match exactly. A failure part way leaves the earlier components written: [1, 2,
// "x"] sets x and y and then returns false. Callers therefore read into a local value and copy it
// only on success.
template <int N>
bool ReadVec(const Json& j, glm::vec<N, float>& out) {
    if (!j.is_array() || j.size() != N)
        return false;
    for (int i = 0; i < N; ++i)
        if (!ReadFloat(j[static_cast<size_t>(i)], out[i]))
            return false;
    return true;
}

// There is no upper limit: colour components above 1 are accepted.
bool NonNegative(const Vec3& c) {
    return c.x >= 0 && c.y >= 0 && c.z >= 0;
}

// Reports every key of an object not among the known ones.
void UnknownKeys(const Json& j, const std::string& at, std::initializer_list<const char*> known,
                 std::vector<ArtCatalog::Problem>& problems) {
    // Reporting is all that happens: an unknown key does not reject the object that holds it. A
    // key "sum" in the light section is reported as /light/sum.
    for (const auto& [k, v] : j.items()) {
        bool ok = false;
        for (const char* name : known)
            ok = ok || k == name;
        if (!ok)
            problems.emplace_back(at + "/" + k, "unknown key");
    }
}

// {"cooldown": SECONDS, "heavyHit": DAMAGE, "moments": {NAME: [magnitude, roughness, fade in,
// fade out]}}
void ReadShakes(const Json& j, ArtCatalog::Shakes& out,
                std::vector<ArtCatalog::Problem>& problems) {
    if (!j.is_object()) {
        problems.emplace_back("/shakes",
                              "expected {\"cooldown\", \"heavyHit\", \"moments\": {...}}");
        return;
    }
    UnknownKeys(j, "/shakes", {"cooldown", "heavyHit", "moments"}, problems);
    if (auto c = j.find("cooldown");
        c != j.end() && (!ReadFloat(*c, out.cooldown) || out.cooldown < 0 || out.cooldown > 10)) {
        problems.emplace_back("/shakes/cooldown", "expected seconds from 0 to 10");
        // ReadFloat has already stored an out-of-range number such as 12, so the default is put
        // back.
        out.cooldown = 0.3f;
    }
    if (auto h = j.find("heavyHit"); h != j.end()) {
        // The range is tested as long long before narrowing to int. A number written 5.0 is
        // refused, because JSON holds it as a floating-point value.
        if (h->is_number_integer() && h->get<long long>() >= 1 && h->get<long long>() <= (1 << 30))
            out.heavyHit = h->get<int>();
        else
            problems.emplace_back("/shakes/heavyHit", "expected a whole damage of 1 or more");
    }
    auto ms = j.find("moments");
    if (ms == j.end())
        return;
    if (!ms->is_object()) {
        problems.emplace_back("/shakes/moments",
                              "expected {NAME: [magnitude, roughness, in, out]}");
        return;
    }
    for (const auto& [name, v] : ms->items()) {
        Vec4 f(0);
        // The four numbers land in x, y, z and w in the order magnitude, roughness, fade in, fade
        // out. [2, 10, 0.1, 6] is refused for its fade out of 6, and only that moment is left out.
        if (!ReadVec<4>(v, f) || f.x < 0 || f.x > 10 || f.y < 0 || f.y > 100 || f.z < 0 ||
            f.z > 5 || f.w < 0 || f.w > 5) {
            problems.emplace_back("/shakes/moments/" + name,
                                  "expected [magnitude 0..10, roughness 0..100, fade in 0..5 s, "
                                  "fade out 0..5 s]");
            continue;
        }
        out.moments[name] = ArtCatalog::Shake{f.x, f.y, f.z, f.w};
    }
}

void ReadMeshes(const Json& j, std::map<std::string, ArtCatalog::Mesh>& out,
                std::vector<ArtCatalog::Problem>& problems) {
    auto ms = j.find("meshes");
    if (ms == j.end() || !ms->is_object()) {
        problems.emplace_back("/meshes", "expected an object of mesh names");
        return;
    }
    for (const auto& [name, v] : ms->items()) {
        const std::string at = "/meshes/" + name;
        if (name.empty() || !v.is_object()) {
            problems.emplace_back(at, "expected {\"model\": \"models/NAME.glb\", ...}");
            continue;
        }
        ArtCatalog::Mesh m;
        // Faults clear this flag instead of ending the entry at once, so a mesh with both a bad
        // scale and a bad clip reports both.
        bool ok = true;
        UnknownKeys(v, at, {"model", "scale", "clips"}, problems);
        if (auto f = v.find("model");
            f == v.end() || !f->is_string() || f->get<std::string>().empty()) {
            problems.emplace_back(at + "/model",
                                  "expected the model's file, e.g. \"models/" + name + ".glb\"");
            ok = false;
        } else {
            m.model = f->get<std::string>();
        }
        if (auto f = v.find("scale");
            f != v.end() && (!ReadFloat(*f, m.scale) || m.scale <= 0 || m.scale > 100)) {
            problems.emplace_back(at + "/scale", "expected a number above 0");
            ok = false;
        }
        if (auto f = v.find("clips"); f != v.end()) {
            if (!f->is_object()) {
                problems.emplace_back(at + "/clips", "expected {\"STATE\": \"CLIP\", ...}");
                ok = false;
            } else {
                // Maps a state's name to the name of a clip in the model. Whether the model has
                // that clip can only be checked in LoadModels, once the file is read.
                for (const auto& [state, clip] : f->items()) {
                    if (!clip.is_string() || clip.get<std::string>().empty()) {
                        problems.emplace_back(at + "/clips/" + state, "expected a clip's name");
                        ok = false;
                        continue;
                    }
                    m.clips[state] = clip.get<std::string>();
                }
            }
        }
        // An unknown key alone does not keep a mesh out, but a faulty model, scale or clip does.
        if (ok)
            out.emplace(name, std::move(m));
    }
}

void ReadLight(const Json& j, ArtCatalog::Light& light,
               std::vector<ArtCatalog::Problem>& problems) {
    UnknownKeys(
        j, "/light",
        {"direction", "sun", "sky", "ground", "zenith", "horizon", "land", "fog", "shadowRange"},
        problems);
    // Pairs each key with the member it fills, so the six colours share one check. A missing or
    // refused colour leaves its member at the default.
    const std::pair<const char*, Vec3*> colours[] = {
        {"sun", &light.sun},       {"sky", &light.sky},         {"ground", &light.ground},
        {"zenith", &light.zenith}, {"horizon", &light.horizon}, {"land", &light.land}};
    for (const auto& [key, target] : colours)
        if (auto f = j.find(key); f != j.end()) {
            Vec3 c(0);
            if (!ReadVec<3>(*f, c) || !NonNegative(c))
                problems.emplace_back(std::string("/light/") + key, "expected a colour [r, g, b]");
            else
                *target = c;
        }
    if (auto f = j.find("direction"); f != j.end()) {
        Vec3 d(0);
        // The length test keeps normalize from dividing by almost nothing, and the y test refuses
        // a sun at or below the horizon. [0, 3, 4] has length 5 and is stored as (0, 0.6, 0.8).
        if (!ReadVec<3>(*f, d) || glm::length(d) < 1e-6f || d.y <= 0)
            problems.emplace_back("/light/direction",
                                  "expected [x, y, z] towards the sun, y above 0");
        else
            light.direction = glm::normalize(d);
    }
    if (auto f = j.find("fog"); f != j.end()) {
        Vec2 fog(0);
        // The end must lie strictly past the start, so [20, 20] is refused. Start and end are
        // assigned together or not at all, which keeps the pair in order.
        if (!ReadVec<2>(*f, fog) || fog.x < 0 || fog.y <= fog.x)
            problems.emplace_back("/light/fog", "expected [start, end] with end past start");
        else
            std::tie(light.fogStart, light.fogEnd) = std::pair(fog.x, fog.y);
    }
    if (auto f = j.find("shadowRange");
        f != j.end() && (!ReadFloat(*f, light.shadowRange) || light.shadowRange <= 0)) {
        problems.emplace_back("/light/shadowRange", "expected a number above 0");
        // A zero or negative number was already written by ReadFloat, so the default replaces it.
        light.shadowRange = 30;
    }
}

}  // namespace

// The first number handed out is 1, and the atomic increment keeps the numbers distinct even when
// catalogues load on different threads.
std::uint64_t ArtCatalog::NextSerial() {
    static std::atomic<std::uint64_t> next{0};
    return ++next;
}

ArtCatalog ArtCatalog::FromJson(const Json& j, std::vector<Problem>& problems) {
    ArtCatalog c;
    if (!j.is_object()) {
        problems.emplace_back(
            "", "expected {\"meshes\": {...}, \"materials\": {...}, \"clips\": {...}}");
        return c;
    }
    // Says that the root was an object, not that its entries were good; only the problems list
    // tells that.
    c.loaded_ = true;
    UnknownKeys(j, "", {"meshes", "materials", "clips", "figure", "particles", "light", "shakes"},
                problems);
    ReadMeshes(j, c.meshes_, problems);

    // Meshes, materials and clips are required, so a missing section is a problem. The figure,
    // particles, shakes and light sections may be left out, and their defaults then stand.
    if (auto ms = j.find("materials"); ms == j.end() || !ms->is_object()) {
        problems.emplace_back("/materials", "expected an object of material names");
    } else {
        for (const auto& [name, v] : ms->items()) {
            Vec3 base(1);
            if (name.empty() || !ReadVec<3>(v, base) || !NonNegative(base)) {
                problems.emplace_back("/materials/" + name, "expected a base colour [r, g, b]");
                continue;
            }
            c.materials_.emplace(name, base);
        }
    }

    if (auto cs = j.find("clips"); cs == j.end() || !cs->is_object()) {
        problems.emplace_back("/clips", "expected {\"NAME\": \"loop\" or \"once\", ...}");
    } else {
        // The stored bool says whether the clip loops: "loop" gives true, "once" gives false, and
        // other values are reported and not stored.
        for (const auto& [name, v] : cs->items()) {
            if (name.empty() || !v.is_string() || (v != "loop" && v != "once"))
                problems.emplace_back("/clips/" + name, "expected \"loop\" or \"once\"");
            else
                c.clips_.emplace(name, v == "loop");
        }
    }

    if (auto f = j.find("figure"); f != j.end()) {
        if (!f->is_object()) {
            problems.emplace_back("/figure", "expected {\"centreJoint\", \"heldJoints\", ...}");
        } else {
            UnknownKeys(*f, "/figure", {"centreJoint", "heldJoints", "heldOffset"}, problems);
            if (auto v = f->find("centreJoint"); v != f->end()) {
                if (v->is_string())
                    c.figure_.centreJoint = v->get<std::string>();
                else
                    problems.emplace_back("/figure/centreJoint", "expected a joint's name");
            }
            if (auto v = f->find("heldJoints"); v != f->end()) {
                // Both names are checked before either is stored, so one bad entry cannot leave a
                // new left joint beside an old right one.
                if (v->is_array() && v->size() == 2 && (*v)[0].is_string() && (*v)[1].is_string()) {
                    c.figure_.heldJoints[0] = (*v)[0].get<std::string>();
                    c.figure_.heldJoints[1] = (*v)[1].get<std::string>();
                } else {
                    problems.emplace_back("/figure/heldJoints",
                                          "expected [\"LEFT JOINT\", \"RIGHT JOINT\"]");
                }
            }
            if (auto v = f->find("heldOffset");
                v != f->end() && (!ReadFloat(*v, c.figure_.heldOffset) || c.figure_.heldOffset < 0))
                problems.emplace_back("/figure/heldOffset", "expected a number, 0 or more");
        }
    }

    if (auto ps = j.find("particles"); ps != j.end()) {
        if (!ps->is_array()) {
            problems.emplace_back("/particles",
                                  "expected [{\"match\", \"count\", \"color\"}, ...]");
        } else {
            // Entries have no name, so a problem gives the index counted from 0: a fault in the
            // third entry is reported at /particles/2.
            for (size_t i = 0; i < ps->size(); ++i) {
                const Json& v = (*ps)[i];
                const std::string at = fmt::format("/particles/{}", i);
                Particles p;
                // Each contains test has to come before the matching v[...], as operator[] on a
                // const JSON object must not be given an absent key. A fault in any of these three
                // required values drops the whole entry.
                if (!v.is_object() || !v.contains("match") || !v["match"].is_string() ||
                    !v.contains("count") || !v["count"].is_number_integer() ||
                    v["count"].get<int>() < 1 || v["count"].get<int>() > 64 ||
                    !v.contains("color") || !ReadVec<4>(v["color"], p.color)) {
                    problems.emplace_back(at,
                                          "expected {\"match\": TEXT, \"count\": 1..64, "
                                          "\"color\": [r, g, b, a]}");
                    continue;
                }
                UnknownKeys(v, at, {"match", "count", "color", "size", "lift"}, problems);
                p.match = v["match"].get<std::string>();
                p.count = v["count"].get<int>();
                // A bad size or lift is milder than a bad required value: it is reported, the
                // default is restored and the entry is kept.
                if (auto s = v.find("size");
                    s != v.end() && (!ReadFloat(*s, p.size) || p.size <= 0 || p.size > 10)) {
                    problems.emplace_back(at + "/size", "expected a number above 0, at most 10");
                    p.size = 1;
                }
                if (auto l = v.find("lift");
                    l != v.end() && (!ReadFloat(*l, p.lift) || std::fabs(p.lift) > 50)) {
                    problems.emplace_back(at + "/lift", "expected a number from -50 to 50");
                    p.lift = 0;
                }
                // Entries are kept in file order.
                c.particles_.push_back(p);
            }
        }
    }

    if (auto s = j.find("shakes"); s != j.end())
        ReadShakes(*s, c.shakes_, problems);

    if (auto l = j.find("light"); l != j.end()) {
        if (l->is_object())
            ReadLight(*l, c.light_, problems);
        else
            problems.emplace_back("/light", "expected {\"direction\", \"sun\", ...}");
    }
    return c;
}

void ArtCatalog::LoadModels(const AssetFiles& assets, std::vector<Problem>& problems) {
    // Taken at the start of each load, so a catalogue loaded again gets a new number even if its
    // models fail.
    serial_ = NextSerial();
    // Each file is read on its own, so they are read side by side; the problems are said in
    // the catalogue's order all the same.
    std::vector<std::string> paths;
    // Meshes naming the same file share one path here, so the file is read once and they end up
    // holding the same Model.
    for (const auto& [name, m] : meshes_)
        if (std::find(paths.begin(), paths.end(), m.model) == paths.end())
            paths.push_back(m.model);
    // Both vectors have their full size before the threads start. Each task writes only the slots
    // of its own index, so no lock is needed, and a slot left null marks a file that failed, with
    // its reason in errors.
    std::vector<std::shared_ptr<Model>> models(paths.size());
    std::vector<std::string> errors(paths.size());
    ParallelFor(paths.size(), kLoadThreads, [&](size_t i) {
        auto model = std::make_shared<Model>();
        if (Model::FromFile(assets, paths[i], *model, errors[i]))
            models[i] = std::move(model);
    });
    std::map<std::string, std::shared_ptr<const Model>> files;
    std::map<std::string, std::string> failed;
    for (size_t i = 0; i < paths.size(); ++i)
        if (models[i])
            files[paths[i]] = std::move(models[i]);
        else
            failed[paths[i]] = errors[i];
    // The iterator advances only when a mesh is kept; erase already returns the next one, and a
    // further step would skip a mesh.
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        const std::string at = "/meshes/" + it->first;
        Mesh& m = it->second;
        if (auto f = failed.find(m.model); f != failed.end()) {
            // The problem is written before the erase, because m refers into the entry that the
            // erase destroys.
            problems.emplace_back(at + "/model", m.model + ": " + f->second);
            it = meshes_.erase(it);
            continue;
        }
        // The path is sure to be in files: each path went into either files or failed, and the
        // failed ones were handled above.
        m.loaded = files[m.model];
        bool ok = true;
        // The loop runs through all clips before the mesh is dropped, so each missing one is
        // reported under its state's name.
        for (const auto& [state, clip] : m.clips)
            if (!m.loaded->FindClip(clip)) {
                problems.emplace_back(at + "/clips/" + state,
                                      "no clip \"" + clip + "\" in " + m.model);
                ok = false;
            }
        if (ok)
            ++it;
        else
            it = meshes_.erase(it);
    }
}

// Null means that the name is unknown or that its mesh was dropped. The pointer leads into the
// map, so it must not be kept across a LoadModels call, which may erase the entry.
const ArtCatalog::Mesh* ArtCatalog::FindMesh(const std::string& name) const {
    const auto it = meshes_.find(name);
    return it == meshes_.end() ? nullptr : &it->second;
}

const Vec3* ArtCatalog::FindMaterial(const std::string& name) const {
    const auto it = materials_.find(name);
    return it == materials_.end() ? nullptr : &it->second;
}

// Lists each loaded model once, however many meshes share it, by comparing the pointers. Before
// LoadModels has run, meshes hold no model from it and are passed over.
std::vector<std::shared_ptr<const Model>> ArtCatalog::models() const {
    std::vector<std::shared_ptr<const Model>> out;
    for (const auto& [name, m] : meshes_)
        if (m.loaded && std::find(out.begin(), out.end(), m.loaded) == out.end())
            out.push_back(m.loaded);
    return out;
}

bool ArtCatalog::HasClip(const std::string& name) const {
    return clips_.count(name) > 0;
}

// A name the catalogue does not list counts as looping; HasClip tells an unknown clip from one
// declared "loop".
bool ArtCatalog::ClipLoops(const std::string& name) const {
    const auto it = clips_.find(name);
    return it == clips_.end() || it->second;
}

}  // namespace cf
