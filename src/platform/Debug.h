#pragma once
#include <string>

namespace cf {

// Game code's access to the debug log of the current engine.
class Debug {
  public:
    static void Log(const std::string& line);
};

}  // namespace cf
