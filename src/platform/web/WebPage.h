#pragma once
#include <cstdint>

namespace cf {

class Screen;

// The page around the game in a browser. The data folder lives in memory and is copied to the
// page's database (IndexedDB) by web/pre.js; the game says when there is something to copy.
class WebPage {
  public:
    // After a frame, or as the page is hidden: changes is Storage::changes(), and the page
    // copies the folder when it moved since the last call.
    static void NoteDataChanges(std::uint64_t changes);
    // After each frame, with the time the frame's work took (events, game and drawing, without
    // waiting for the display): the page hides its loading notice at the first, and keeps the
    // times when asked to (?stats).
    static void NoteFrame(double workSeconds);
    // The page's safe-area insets (CSS env(safe-area-inset-*), measured by page.js on every
    // change of the viewport) in the screen's pixels, and its pixels per CSS pixel.
    static void ReadSafeArea(Screen& screen);
};

}  // namespace cf
