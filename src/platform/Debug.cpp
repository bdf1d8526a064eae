/*
 * Hands the line to the current engine's log; throws without one.
 */
#include "platform/Debug.h"

#include "platform/Engine.h"

namespace cf {

void Debug::Log(const std::string& line) {
    Engine::Current().log.Write(line);
}

}  // namespace cf
