/*
 * Answers from the owner and the registered type; without a type the name is "Component".
 */
#include "platform/Component.h"

#include "platform/ComponentType.h"
#include "platform/GameObject.h"

namespace cf {

const std::string& Component::tag() const {
    return owner_->tag;
}

std::string Component::TypeName() const {
    return type_ ? type_->name : "Component";
}

}  // namespace cf
