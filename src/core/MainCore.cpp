#include "core/MainCore.h"

#include "platform/Engine.h"

namespace cf {

void MainCore::Awake() {
    Time& t = Engine::Current().time;
    t.targetFrameRate = 60;
    t.vSyncCount = -1;  // handed to the backend unchanged
}

}  // namespace cf
