#pragma once
#include <string>

#include "platform/FieldCodec.h"
#include "platform/SubFieldContext.h"
#include "platform/Types.h"

namespace cf {

// What a surface is drawn with: the renderer picks its shader and textures by name and tints
// them with the color. Written in data as {"name": "BotBlue", "color": [r, g, b, a]}.
struct Material {
    std::string name;
    Color color;
    bool operator==(const Material&) const = default;
};

template <>
struct Codec<Material> {
    static std::string Name() { return "material {name, color}"; }
    static void Check(const Json& j, ValidateContext& c) {
        if (!j.is_object()) {
            c.Error("", "expected a material {\"name\": ..., \"color\": [r, g, b, a]}");
            return;
        }
        for (const auto& [k, v] : j.items())
            if (k != "name" && k != "color")
                c.Error("/" + k, "unknown key");
        if (!j.contains("name") || !j["name"].is_string() || j["name"].get<std::string>().empty())
            c.Error("/name", "expected a non-empty string");
        if (j.contains("color")) {
            SubFieldContext sub(c, "/color");
            Codec<Color>::Check(j["color"], sub);
        }
    }
    static void Read(const Json& j, Material& m, SpawnContext& ctx, const std::string& scope) {
        m = Material{};
        if (!j.is_object())
            return;
        if (auto it = j.find("name"); it != j.end() && it->is_string())
            m.name = it->get<std::string>();
        if (auto it = j.find("color"); it != j.end())
            Codec<Color>::Read(*it, m.color, ctx, scope);
    }
    static Json Write(const Material& m) {
        return Json{{"name", m.name}, {"color", Codec<Color>::Write(m.color)}};
    }
};

}  // namespace cf
