#pragma once
#include <cmath>
#include <sstream>
#include <string>

#include "platform/Engine.h"
#include "platform/ScenePath.h"

namespace cf {

// The words of a method's text argument (a script's `call TYPE METHOD ARG`), read in order;
// each read is false when the next word does not parse, and Done when words are left over.
class MethodArgs {
  public:
    explicit MethodArgs(const std::string& text) : in_(text) {}

    bool Float(float& out) {
        std::string w;
        if (!(in_ >> w))
            return false;
        try {
            size_t used = 0;
            out = std::stof(w, &used);
            return used == w.size() && std::isfinite(out);
        } catch (const std::exception&) {
            return false;
        }
    }
    bool Int(int& out) {
        float f = 0;
        if (!Float(f) || f != std::floor(f) || std::fabs(f) > 1e9f)
            return false;
        out = static_cast<int>(f);
        return true;
    }
    bool Bool(bool& out) {
        std::string w;
        if (!(in_ >> w) || (w != "true" && w != "false"))
            return false;
        out = w == "true";
        return true;
    }
    bool Vec(Vec3& out) { return Float(out.x) && Float(out.y) && Float(out.z); }
    // An object by its scene path: one word, so names with spaces go last with Rest.
    bool Object(GameObject*& out) {
        std::string w;
        return (in_ >> w) && (out = ScenePath::Find(Engine::Current().scene, w)) != nullptr;
    }
    bool Done() {
        std::string w;
        return !(in_ >> w);
    }

  private:
    std::istringstream in_;
};

}  // namespace cf
