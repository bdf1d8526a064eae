#include "platform/Screen.h"

#include "platform/Engine.h"

namespace cf {

int Screen::Width() {
    return Engine::Current().screen.width;
}
int Screen::Height() {
    return Engine::Current().screen.height;
}

}  // namespace cf
