#pragma once
#include <GLES3/gl3.h>

#include <string>

namespace cf {

// A linked shader program from its two sources; 0 with the compiler's or linker's log in error.
GLuint LinkProgram(const char* vertex, const char* fragment, std::string& error);

}  // namespace cf
