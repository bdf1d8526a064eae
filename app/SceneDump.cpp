/*
 * Walks the scene's object tree depth first from its roots and flattens it into one JSON array,
 * where nesting shows only in each object's path. The ordered JSON type keeps keys in the order
 * they are set here, so reordering the assignments changes the output text.
 */
#include "SceneDump.h"

#include <functional>
#include <nlohmann/json.hpp>

#include "platform/Behaviour.h"
#include "platform/ComponentType.h"
#include "platform/Math3D.h"
#include "platform/Scene.h"
#include "platform/ScenePath.h"

namespace cf {

using Json = nlohmann::ordered_json;

namespace {
Json Vec(const Vec3& v) {
    return Json::array({v.x, v.y, v.z});
}
}  // namespace

Json SceneDump::Dump(const Scene& scene) {
    const ScenePath::Batch batch(scene);
    Json objects = Json::array();
    // A std::function, since the lambda has to call itself by name.
    std::function<void(const GameObject&, const std::string&)> visit =
        [&](const GameObject& o, const std::string& path) {
            Json j;
            j["path"] = path;
            j["name"] = o.name;
            j["tag"] = o.tag;
            j["layer"] = o.layer;
            j["activeSelf"] = o.activeSelf();
            j["activeInHierarchy"] = o.activeInHierarchy();
            j["position"] = Vec(o.transform().position());
            j["rotation"] = Vec(math::EulerAngles(o.transform().rotation()));
            Json comps = Json::array();
            for (const auto& c : o.components()) {
                if (c->destroyRequested())
                    continue;
                Json cj;
                cj["type"] = c->TypeName();
                cj["enabled"] = c->enabled();
                // A component without a type still gets its entry, with just the two keys above. A
                // field named "type" or "enabled" would replace that key's value.
                if (const ComponentType* t = c->type())
                    for (const auto& f : t->fields)
                        cj[f.name] = f.write(*c);
                comps.push_back(std::move(cj));
            }
            j["components"] = std::move(comps);
            // Pushed before the children are visited, so a parent precedes its descendants.
            objects.push_back(std::move(j));
            for (const Transform* child : o.transform().children())
                visit(child->gameObject(), ScenePath::Of(child->gameObject()));
        };
    for (const GameObject* root : scene.Roots())
        visit(*root, ScenePath::Of(*root));
    return Json{{"objects", std::move(objects)}};
}

}  // namespace cf
