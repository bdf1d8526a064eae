/*
 * Keeps a scene object's derived state in step with its flag, parent and components: changes to
 * these are recorded here where needed and then passed to the scene.
 */
#include "platform/GameObject.h"

#include <atomic>

#include "platform/Behaviour.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/RectTransform.h"
#include "platform/Scene.h"

namespace cf {

GameObject::GameObject(Scene& scene, std::string objectName)
    : name(std::move(objectName)), scene_(scene), transform_(*this) {}

GameObject::~GameObject() = default;

void GameObject::SetActive(bool value) {
    if (activeSelf_ == value)
        return;
    activeSelf_ = value;
    // HUD elements showing and hiding is what a player sees; record it.
    if (GetComponent<RectTransform>() && Engine::HasCurrent())
        Engine::Current().trace.Emit("hud_visibility", {{"object", name}, {"active", value}});
    scene_.RefreshActive(*this);
}

size_t GameObject::NextLookupSlot() {
    // One counter serves all objects, so a type has the same slot on each of them.
    static std::atomic<size_t> next{0};
    return next++;
}

Component* GameObject::Attach(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    raw->owner_ = this;
    if (!raw->type_)
        raw->type_ = ComponentRegistry::Global().Find(std::type_index(typeid(*raw)));
    components_.push_back(std::move(component));
    // A slot may hold null from an earlier miss; kept, it would hide the new component from
    // GetComponent, even during the scene call below.
    ForgetLookups();
    if (Behaviour* b = raw->AsBehaviour())
        behaviours_.push_back(b);
    scene_.OnComponentAttached(*this, *raw);
    return raw;
}

void GameObject::OnParentChanged() {
    scene_.OnParentChanged(*this);
}

}  // namespace cf
