#include "platform/web/WebPage.h"

#include <emscripten/emscripten.h>

#include <cmath>

#include "platform/Screen.h"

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

// clang-format off (the body is JavaScript)
// Writes left, top, right, bottom in CSS pixels, then the canvas's width in CSS pixels; 0 when
// the page has not measured them.
EM_JS(int, cf_safe_area, (double* out), {
    const a = Module["crowdforgeSafeArea"];
    const canvas = Module["canvas"];
    if (!a || !canvas)
        return 0;
    // Kept by the page as the canvas's size changes (web/site/page.js).
    const w = Module["crowdforgeCanvasWidth"] || canvas.getBoundingClientRect().width;
    HEAPF64[(out >> 3) + 0] = a.left;
    HEAPF64[(out >> 3) + 1] = a.top;
    HEAPF64[(out >> 3) + 2] = a.right;
    HEAPF64[(out >> 3) + 3] = a.bottom;
    HEAPF64[(out >> 3) + 4] = w;
    return 1;
});
// clang-format on

}  // namespace

namespace cf {

void WebPage::ReadSafeArea(Screen& screen) {
    double a[5] = {};
    if (!cf_safe_area(a) || !(a[4] > 0))
        return;
    // The canvas's pixels per CSS pixel, as drawn: the insets come in CSS pixels.
    const double scale = static_cast<double>(screen.width) / a[4];
    auto pixels = [scale](double css) {
        return std::isfinite(css) && css > 0 ? static_cast<int>(std::lround(css * scale)) : 0;
    };
    screen.insets = Screen::Insets{pixels(a[0]), pixels(a[1]), pixels(a[2]), pixels(a[3])};
    screen.pixelsPerPoint = static_cast<float>(scale);
}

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
