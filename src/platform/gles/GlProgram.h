#pragma once
#include <string>

namespace cf {

// A linked shader program from its two sources, as GL's own name of it (a GLuint); 0 with the
// compiler's or linker's log in error. GL itself stays in the .cpp files that draw.
unsigned LinkProgram(const char* vertex, const char* fragment, std::string& error);

}  // namespace cf
