// Labels drawn texel for pixel: the atlas bakes each line height it is asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/AssetFolder.h"
#include "platform/gles/FontAtlas.h"

namespace cf {
namespace {

// The font as the game reads it: fonts/hud.ttf of the assets, which the build cuts.
std::string HudFont() {
    std::string ttf, error;
    EXPECT_TRUE(AssetFolder::ForGame(CROWDFORGE_TEST_ASSETS, CROWDFORGE_BUILD_ASSETS)
                    ->Read("fonts/hud.ttf", 16u << 20, ttf, error))
        << error;
    return ttf;
}

class FontAtlasTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(atlas.Load(HudFont())); }
    static const FontAtlas::Glyph& Of(const FontAtlas::Face& f, char ch) {
        return f.glyphs[static_cast<size_t>(ch - FontAtlas::kFirstGlyph)];
    }
    FontAtlas atlas;
};

TEST_F(FontAtlasTest, EachFaceIsBakedAtItsOwnPixelSize) {
    for (const int pixels : {6, 13, 32, 48, 97, 200}) {
        SCOPED_TRACE(pixels);
        const FontAtlas::Face* face = atlas.FaceAt(pixels);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->pixels, pixels);
        EXPECT_NEAR(face->ascent - face->descent, pixels, 1.0);
        for (const char ch : {'A', 'g', 'W', '1', '$'}) {
            // One texel of the atlas is one pixel of the quad: nothing is scaled when drawn.
            const FontAtlas::Glyph& g = Of(*face, ch);
            EXPECT_GT(g.hi.x - g.lo.x, 0);
            EXPECT_FLOAT_EQ((g.uvHi.x - g.uvLo.x) * FontAtlas::kSize, g.hi.x - g.lo.x);
            EXPECT_FLOAT_EQ((g.uvLo.y - g.uvHi.y) * FontAtlas::kSize, g.hi.y - g.lo.y);
            EXPECT_EQ(g.lo.x, std::round(g.lo.x));  // on whole pixels from the pen
            EXPECT_EQ(g.lo.y, std::round(g.lo.y));
        }
    }
    // Twice the size, twice the width, so a label fits its box at every size alike.
    const float small = atlas.FaceAt(24)->Width("Level 12");
    EXPECT_NEAR(atlas.FaceAt(48)->Width("Level 12"), 2 * small, 3);
    EXPECT_EQ(atlas.FaceAt(1)->pixels, FontAtlas::kMinPixels);
    EXPECT_EQ(atlas.FaceAt(5000)->pixels, FontAtlas::kMaxPixels);
}

TEST_F(FontAtlasTest, AFullAtlasStartsOverOnlyAtTheNextFrame) {
    const FontAtlas::Face* first = atlas.FaceAt(40);
    const float advance = Of(*first, 'A').advance;
    // Far more sizes than fit: the ones asked for once the atlas is full get the nearest face.
    for (int pixels = 60; pixels <= FontAtlas::kMaxPixels; ++pixels)
        ASSERT_NE(atlas.FaceAt(pixels), nullptr);
    const FontAtlas::Face* late = atlas.FaceAt(123);
    ASSERT_NE(late, nullptr);
    // Faces handed out this frame are still whole.
    EXPECT_EQ(first->pixels, 40);
    EXPECT_EQ(Of(*first, 'A').advance, advance);
    const int version = atlas.version();
    atlas.BeginFrame();
    EXPECT_NE(atlas.version(), version);
    EXPECT_EQ(atlas.FaceAt(187)->pixels, 187);
    EXPECT_EQ(atlas.FaceAt(40)->pixels, 40);
    // A frame that fits keeps its faces.
    const int settled = atlas.version();
    atlas.BeginFrame();
    EXPECT_EQ(atlas.version(), settled);
}

// The renderer's texture gets only the rows the atlas says changed: a copy kept that way must
// match the bitmap after every bake, a start over and the bakes after it.
TEST_F(FontAtlasTest, TheChangedRowsKeepACopyOfTheBitmapWhole) {
    constexpr size_t kTexels = static_cast<size_t>(FontAtlas::kSize) * FontAtlas::kSize;
    std::vector<unsigned char> copy(kTexels, 0);  // a new texture: clear
    auto upload = [&] {
        const FontAtlas::Rows rows = atlas.TakeChangedRows();
        EXPECT_GE(rows.first, 0);
        EXPECT_LE(rows.first + rows.count, FontAtlas::kSize);
        const size_t at = static_cast<size_t>(rows.first) * FontAtlas::kSize;
        std::copy_n(atlas.bitmap() + at, static_cast<size_t>(rows.count) * FontAtlas::kSize,
                    copy.begin() + static_cast<std::ptrdiff_t>(at));
        return rows.count;
    };
    auto matches = [&] { return std::equal(copy.begin(), copy.end(), atlas.bitmap()); };
    EXPECT_EQ(upload(), 0);  // loaded: nothing to send yet
    struct Step {
        const char* what;
        std::vector<int> faces;
        bool newFrame;
    };
    const std::vector<Step> steps{
        {"one face", {40}, false},
        {"faces of other sizes", {13, 97, 200}, false},
        {"faces already baked", {40, 97}, false},
        {"more than fit", {150, 160, 170, 180, 190, 199, 198, 197, 196, 195, 194, 193}, false},
        {"the start over", {}, true},
        {"faces after it", {24, 60}, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.newFrame)
            atlas.BeginFrame();
        for (const int pixels : step.faces)
            ASSERT_NE(atlas.FaceAt(pixels), nullptr);
        upload();
        EXPECT_TRUE(matches());
    }
    // A frame that bakes nothing sends nothing, and a face sends a band, not the atlas.
    atlas.BeginFrame();
    EXPECT_EQ(upload(), 0);
    atlas.FaceAt(31);
    const int band = upload();
    EXPECT_GT(band, 0);
    EXPECT_LT(band, FontAtlas::kSize / 4);
    EXPECT_TRUE(matches());
}

// The shipped font is the cut one: every printable character drawn from its own glyph, at a
// fraction of the full font's size.
TEST(FontAtlasLoadTest, TheShippedFontHasEveryPrintableCharacter) {
    const std::string ttf = HudFont();
    EXPECT_LT(ttf.size(), 200u << 10);
    FontAtlas atlas;
    ASSERT_TRUE(atlas.Load(ttf));
    const FontAtlas::Face* face = atlas.FaceAt(32);
    ASSERT_NE(face, nullptr);
    for (int i = 1; i < FontAtlas::kGlyphCount; ++i) {  // the space has no ink
        SCOPED_TRACE(static_cast<char>(FontAtlas::kFirstGlyph + i));
        const FontAtlas::Glyph& g = face->glyphs[static_cast<size_t>(i)];
        EXPECT_GT(g.hi.x - g.lo.x, 0);
        EXPECT_GT(g.advance, 0);
    }
}

// Bytes that are no font leave the atlas without faces (no labels), and do not crash it; a
// good font loaded after them works.
TEST(FontAtlasLoadTest, BytesThatAreNoFontLoadNothing) {
    for (const std::string& bytes :
         {std::string(), std::string("OTTO"), std::string("not a font at all, only words"),
          std::string(64, '\0')}) {
        SCOPED_TRACE(bytes.size());
        FontAtlas atlas;
        EXPECT_FALSE(atlas.Load(bytes));
        EXPECT_FALSE(atlas.loaded());
        EXPECT_EQ(atlas.FaceAt(20), nullptr);
        EXPECT_TRUE(atlas.Load(HudFont()));
        EXPECT_NE(atlas.FaceAt(20), nullptr);
    }
}

TEST(FontAtlasFitTest, SizesStepDownToAFewBakedOnes) {
    int previous = 0;
    for (float wanted = 1; wanted <= 260; wanted += 0.5f) {
        const int fit = FontAtlas::FitPixels(wanted);
        SCOPED_TRACE(wanted);
        EXPECT_GE(fit, previous);
        previous = fit;
        if (wanted < FontAtlas::kMinPixels || wanted > FontAtlas::kMaxPixels)
            continue;
        EXPECT_LE(static_cast<float>(fit), wanted);
        EXPECT_GE(static_cast<float>(fit), wanted * 0.94f - 1);
    }
}

TEST(FontAtlasFitTest, PrintableKeepsAsciiAndMarksTheRest) {
    EXPECT_EQ(FontAtlas::Printable("Level 1\nok"), "Level 1\nok");
    EXPECT_EQ(FontAtlas::Printable("caf\xC3\xA9!"), "caf?!");
    EXPECT_EQ(FontAtlas::Printable("tab\there"), "tabhere");
}

}  // namespace
}  // namespace cf
