/*
 * Turns each event into one line of JSON, stamped with the current frame number, and sends it to
 * the open file, the list in memory, or both.
 */
#include "platform/Trace.h"

#include <nlohmann/json.hpp>

namespace cf {

Trace::~Trace() {
    if (file_)
        std::fclose(file_);
}

bool Trace::OpenFile(const std::string& path) {
    if (file_)
        std::fclose(file_);
    file_ = std::fopen(path.c_str(), "w");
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
    for (auto& [k, v] : fields.items())
        line[k] = v;
    // Invalid UTF-8 in a value is replaced instead of making dump throw.
    std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (file_) {
        std::fputs(text.c_str(), file_);
        std::fputc('\n', file_);
        // Flushed line by line, so the file is complete up to a crash.
        std::fflush(file_);
    }
    if (keep_)
        lines_.push_back(std::move(text));
}

}  // namespace cf
