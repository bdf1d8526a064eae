#include "platform/ArtCatalog.h"

#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include <cmath>

namespace cf {

namespace {

using Json = nlohmann::ordered_json;

bool ReadVec3(const Json& j, Vec3& out) {
    if (!j.is_array() || j.size() != 3)
        return false;
    for (size_t i = 0; i < 3; ++i) {
        if (!j[i].is_number() || !std::isfinite(j[i].get<double>()))
            return false;
        out[static_cast<int>(i)] = j[i].get<float>();
    }
    return true;
}

bool ShapeNamed(const std::string& name, ArtCatalog::Shape& out) {
    static const std::map<std::string, ArtCatalog::Shape> shapes{
        {"box", ArtCatalog::Shape::Box},         {"sphere", ArtCatalog::Shape::Sphere},
        {"capsule", ArtCatalog::Shape::Capsule}, {"cylinder", ArtCatalog::Shape::Cylinder},
        {"plane", ArtCatalog::Shape::Plane},     {"quad", ArtCatalog::Shape::Quad},
        {"figure", ArtCatalog::Shape::Figure}};
    const auto it = shapes.find(name);
    if (it == shapes.end())
        return false;
    out = it->second;
    return true;
}

}  // namespace

ArtCatalog ArtCatalog::FromJson(const Json& j, std::vector<Problem>& problems) {
    ArtCatalog c;
    if (!j.is_object()) {
        problems.emplace_back(
            "", "expected {\"meshes\": {...}, \"materials\": {...}, \"clips\": [...]}");
        return c;
    }
    c.loaded_ = true;
    for (const auto& [k, v] : j.items())
        if (k != "meshes" && k != "materials" && k != "clips")
            problems.emplace_back("/" + k, "unknown key");

    if (auto ms = j.find("meshes"); ms == j.end() || !ms->is_object()) {
        problems.emplace_back("/meshes", "expected an object of mesh names");
    } else {
        for (const auto& [name, v] : ms->items()) {
            const std::string at = "/meshes/" + name;
            Mesh m;
            if (name.empty() || !v.is_object()) {
                problems.emplace_back(at,
                                      "expected {\"shape\": ..., \"offset\": [x, y, z], "
                                      "\"size\": [x, y, z]}");
                continue;
            }
            bool ok = true;
            for (const auto& [k, f] : v.items()) {
                if (k == "shape") {
                    if (!f.is_string() || !ShapeNamed(f.get<std::string>(), m.shape)) {
                        problems.emplace_back(at + "/shape",
                                              "expected one of \"box\" \"sphere\" \"capsule\" "
                                              "\"cylinder\" \"plane\" \"quad\" \"figure\"");
                        ok = false;
                    }
                } else if (k == "offset" || k == "size") {
                    if (!ReadVec3(f, k == "offset" ? m.offset : m.size)) {
                        problems.emplace_back(at + "/" + k, "expected [x, y, z]");
                        ok = false;
                    }
                } else {
                    problems.emplace_back(at + "/" + k, "unknown key");
                }
            }
            if (!v.contains("shape")) {
                problems.emplace_back(at, "missing \"shape\"");
                ok = false;
            }
            if (ok)
                c.meshes_.emplace(name, m);
        }
    }

    if (auto ms = j.find("materials"); ms == j.end() || !ms->is_object()) {
        problems.emplace_back("/materials", "expected an object of material names");
    } else {
        for (const auto& [name, v] : ms->items()) {
            Vec3 base(1);
            if (name.empty() || !ReadVec3(v, base) || base.x < 0 || base.y < 0 || base.z < 0) {
                problems.emplace_back("/materials/" + name, "expected a base colour [r, g, b]");
                continue;
            }
            c.materials_.emplace(name, base);
        }
    }

    if (auto cs = j.find("clips"); cs == j.end() || !cs->is_array()) {
        problems.emplace_back("/clips", "expected an array of clip names");
    } else {
        for (size_t i = 0; i < cs->size(); ++i) {
            const Json& v = (*cs)[i];
            if (!v.is_string() || v.get<std::string>().empty())
                problems.emplace_back(fmt::format("/clips/{}", i), "expected a non-empty string");
            else
                c.clips_.insert(v.get<std::string>());
        }
    }
    return c;
}

const ArtCatalog::Mesh* ArtCatalog::FindMesh(const std::string& name) const {
    const auto it = meshes_.find(name);
    return it == meshes_.end() ? nullptr : &it->second;
}

const Vec3* ArtCatalog::FindMaterial(const std::string& name) const {
    const auto it = materials_.find(name);
    return it == materials_.end() ? nullptr : &it->second;
}

bool ArtCatalog::HasClip(const std::string& name) const {
    return clips_.count(name) > 0;
}

}  // namespace cf
