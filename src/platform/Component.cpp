/*
 * Answers a component's questions through its owner and its registered type.
 */
#include "platform/Component.h"

#include "platform/ComponentType.h"
#include "platform/GameObject.h"

namespace cf {

Transform& Component::transform() const {
    return owner_->transform();
}
const std::string& Component::tag() const {
    return owner_->tag;
}

// Without an owner this is false, while transform() and tag() follow owner_ untested.
bool Component::isActiveAndEnabled() const {
    return enabled_ && !destroyRequested_ && owner_ && owner_->activeInHierarchy() &&
           !owner_->destroyRequested();
}

std::string Component::TypeName() const {
    return type_ ? type_->name : "Component";
}

}  // namespace cf
