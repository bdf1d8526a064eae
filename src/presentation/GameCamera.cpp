#include "presentation/GameCamera.h"

#include "platform/ComponentRegistry.h"
#include "platform/Instance.h"

namespace cf {

GameCamera* GameCamera::Instance() {
    return cf::Instance<GameCamera>::Get();
}

void GameCamera::StopAllAction() {
    StopAllCoroutines();
}

void GameCamera::Describe(Fields<GameCamera>&) {}

}  // namespace cf
