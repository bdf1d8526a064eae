#pragma once
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/Types.h"

namespace cf {

// The names of the art the data may use (meshes, materials, animation clips) and, until real
// models come, what stands in for each: read from render/art.json of the assets folder. Only
// names it lists pass validation, and the renderer takes its stand-ins from it.
class ArtCatalog {
  public:
    enum class Shape { Box, Sphere, Capsule, Cylinder, Plane, Quad, Figure };
    struct Mesh {
        Shape shape = Shape::Box;
        Vec3 offset = Vec3(0);  // of the stand-in from its object, in its object's units
        Vec3 size = Vec3(1);    // of the unit shape
    };
    // A problem of the file: a JSON Pointer into it and the message.
    using Problem = std::pair<std::string, std::string>;

    // Reads a catalogue, keeping every entry that is well formed and reporting the others.
    static ArtCatalog FromJson(const nlohmann::ordered_json& j, std::vector<Problem>& problems);

    // False until a catalogue was read: then no name is known and nothing is checked.
    bool loaded() const { return loaded_; }
    const Mesh* FindMesh(const std::string& name) const;
    // The base colour a material's own colour tints.
    const Vec3* FindMaterial(const std::string& name) const;
    bool HasClip(const std::string& name) const;

  private:
    bool loaded_ = false;
    std::map<std::string, Mesh> meshes_;
    std::map<std::string, Vec3> materials_;
    std::set<std::string> clips_;
};

}  // namespace cf
