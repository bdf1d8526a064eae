/*
 * Turns each event into one line of JSON and sends it to a file, to memory or to both. The first
 * failed write sets failure_, which stops file output until OpenFile clears it, while lines kept
 * in memory go on.
 */
#include "platform/Trace.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>

namespace cf {

Trace::~Trace() {
    if (file_)
        std::fclose(file_);
}

bool Trace::OpenFile(const std::string& path) {
    if (file_)
        std::fclose(file_);
    file_ = std::fopen(path.c_str(), "w");
    path_ = path;
    failure_.clear();
    return file_ != nullptr;
}

void Trace::Emit(const std::string& type) {
    Emit(type, nlohmann::ordered_json::object());
}

void Trace::Emit(const std::string& type, nlohmann::ordered_json fields) {
    if (!file_ && !keep_)
        return;
    nlohmann::ordered_json line;
    line["frame"] = frame_;
    line["type"] = type;
    // Added after frame and type, so a field with either of those names replaces its value.
    for (auto& [k, v] : fields.items())
        line[k] = v;
    // Bytes that are not valid UTF-8 are replaced; the strict handler would throw.
    std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (file_ && failure_.empty()) {
        // Cleared so that an older error is not reported as the cause.
        errno = 0;
        if (std::fputs(text.c_str(), file_) < 0 || std::fputc('\n', file_) == EOF ||
            std::fflush(file_) != 0) {
            failure_ = errno ? std::strerror(errno) : "write failed";
            std::fprintf(
                stderr, "crowdforge: cannot write the trace to %s (%s); its later lines are lost\n",
                path_.c_str(), failure_.c_str());
        }
    }
    if (keep_)
        lines_.push_back(std::move(text));
}

}  // namespace cf
