#include "App.h"

namespace cf {

int RunApp(int, char**) { return 0; }

}  // namespace cf
