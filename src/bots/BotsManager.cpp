#include "bots/BotsManager.h"

#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"

namespace cf {

BotsManager* BotsManager::Instance() {
    if (!_Instance && Engine::HasCurrent())
        _Instance = Engine::Current().scene.FindFirst<BotsManager>();
    return _Instance.get();
}

void BotsManager::Describe(Fields<BotsManager>&) {}

}  // namespace cf
