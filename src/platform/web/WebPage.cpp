#include "platform/web/WebPage.h"

#include <emscripten/emscripten.h>

namespace {

// clang-format off (the body is JavaScript)
EM_JS(void, cf_data_changed, (), {
    if (Module["crowdforgeDataChanged"])
        Module["crowdforgeDataChanged"]();
});
// clang-format on

// clang-format off (the body is JavaScript)
EM_JS(void, cf_frame_done, (double workMs), {
    if (Module["crowdforgeFrame"])
        Module["crowdforgeFrame"](workMs);
});
// clang-format on

}  // namespace

namespace cf {

void WebPage::NoteFrame(double workSeconds) {
    cf_frame_done(workSeconds * 1000.0);
}

void WebPage::NoteDataChanges(std::uint64_t changes) {
    static std::uint64_t copied = 0;
    if (changes == copied)
        return;
    copied = changes;
    cf_data_changed();
}

}  // namespace cf
