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

std::string Component::TypeName() const {
    return type_ ? type_->name : "Component";
}

}  // namespace cf
