#include "platform/Notices.h"

#include <nlohmann/json.hpp>

#include <ostream>

#include "platform/Trace.h"

namespace cf {

void Notices::Post(const std::string& text, const std::string& detail) {
    if (!seen_.insert(text + '\n' + detail).second)
        return;
    ++posted_;
    current_ = text;
    postedAt_ = frame_;
    trace_.Emit("notice", {{"text", text}, {"detail", detail}});
    if (echo_)
        *echo_ << "crowdforge: " << text << " (" << detail << ")" << std::endl;
}

void Notices::SaveFailed(const std::string& detail) {
    // A read-only folder fails every save of the run, of every file; one word of it is enough.
    unsaved_ = true;
    if (saidSaveFailed_)
        return;
    saidSaveFailed_ = true;
    Post("Progress is not being saved", detail);
}

std::string Notices::Showing(std::uint64_t frame) const {
    if (current_.empty() || frame < postedAt_ || frame - postedAt_ > kShowFrames)
        return "";
    return current_;
}

}  // namespace cf
