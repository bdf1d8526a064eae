#pragma once
#include <array>
#include <memory>
#include <string>

#include "platform/Types.h"

namespace cf {

// Printable ASCII of one font, rasterised at each pixel height a label is drawn at into one
// grey-scale atlas, so screen labels are drawn texel for pixel at any screen size. No GL here:
// the renderer uploads the bitmap whenever its version changes.
class FontAtlas {
  public:
    static constexpr int kSize = 2048;
    static constexpr int kFirstGlyph = 32, kGlyphCount = 95;
    static constexpr int kMinPixels = 6, kMaxPixels = 200;

    struct Glyph {
        Vec2 lo = Vec2(0), hi = Vec2(0);  // pixels from the pen on the baseline, y up
        Vec2 uvLo = Vec2(0), uvHi = Vec2(0);
        float advance = 0;
    };
    struct Face {
        int pixels = 0;     // line height: ascent less descent
        float ascent = 0;   // above the baseline
        float descent = 0;  // below it, negative
        std::array<Glyph, kGlyphCount> glyphs{};
        float Width(const std::string& printable) const;
    };

    FontAtlas();
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    // A TrueType font's bytes (the file as read); false when they are no font: then there are
    // no labels.
    bool Load(std::string ttf);
    bool loaded() const;

    // The face of that line height in whole pixels (clamped to kMinPixels..kMaxPixels), baked
    // at the first call. When the atlas is full, the nearest face already baked, and the atlas
    // is emptied at the next BeginFrame, so faces of one frame stay where they were drawn.
    const Face* FaceAt(int pixels);
    void BeginFrame();

    const unsigned char* bitmap() const;  // kSize rows of kSize texels
    int version() const;                  // bumped at every change of the bitmap

    // The rows that changed since the last call, so an upload sends only those: a face baked
    // fills a band of rows, and a start over clears only the rows that were in use. A loaded
    // atlas starts clear, with no rows changed.
    struct Rows {
        int first = 0, count = 0;
    };
    Rows TakeChangedRows();

    // The largest line height a face is baked at, at most pixels: the sizes in between are
    // drawn with the next smaller face, so a screen of any size needs only a handful of faces.
    static int FitPixels(float pixels);
    // Printable ASCII kept, line breaks kept, any other character as '?'.
    static std::string Printable(const std::string& utf8);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace cf
