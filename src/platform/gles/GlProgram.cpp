/*
 * Compiles the two sources one after the other and links them into a program the caller owns,
 * handing back 0 and a prefixed log at the first step that fails.
 */
#include "platform/gles/GlProgram.h"

#include <GLES3/gl3.h>

#include <array>
#include <type_traits>

namespace cf {

namespace {

GLuint Compile(GLenum kind, const char* source, std::string& error) {
    const GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // Zero-filled, so it reads as an empty string if GL writes nothing; longer logs are cut to
        // 1023 characters.
        std::array<char, 1024> log{};
        glGetShaderInfoLog(s, static_cast<GLsizei>(log.size()), nullptr, log.data());
        error = std::string("shader: ") + log.data();
        glDeleteShader(s);
        return 0;
    }
    return s;
}

static_assert(std::is_same_v<GLuint, unsigned>, "GL names a program by an unsigned int");

}  // namespace

unsigned LinkProgram(const char* vertex, const char* fragment, std::string& error) {
    const GLuint vs = Compile(GL_VERTEX_SHADER, vertex, error);
    // Skipped after a vertex failure, so error keeps that log.
    const GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, fragment, error) : 0;
    if (!vs || !fs) {
        // Here fs is always 0, and GL ignores deleting a 0 vs.
        glDeleteShader(vs);
        return 0;
    }
    const GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // Still attached, the shaders are only marked here and go when the program is deleted.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        std::array<char, 1024> log{};
        glGetProgramInfoLog(p, static_cast<GLsizei>(log.size()), nullptr, log.data());
        error = std::string("program: ") + log.data();
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

}  // namespace cf
