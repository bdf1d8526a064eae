/*
 * Resolves the singleton through the cached per-scene _Instance and describes no fields.
 */
#include "bots/BotsManager.h"

#include "platform/ComponentRegistry.h"
#include "platform/Instance.h"

namespace cf {

BotsManager* BotsManager::Instance() {
    return _Instance.Get();
}

void BotsManager::Describe(Fields<BotsManager>&) {}

}  // namespace cf
