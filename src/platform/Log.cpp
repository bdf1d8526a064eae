/*
 * Writes each line to standard output only while echo is on, but to the history and trace
 * regardless.
 */
#include "platform/Log.h"

#include <nlohmann/json.hpp>

#include <cstdio>

#include "platform/Trace.h"

namespace cf {

void Log::Write(const std::string& line) {
    if (echo_) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
    history_.push_back(line);
    trace_.Emit("log", {{"text", line}});
}

}  // namespace cf
