#include "platform/gles/FontAtlas.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

namespace cf {

struct FontAtlas::Impl {
    std::vector<unsigned char> ttf;
    stbtt_fontinfo info{};
    bool loaded = false;
    std::unique_ptr<unsigned char[]> bitmap;
    stbtt_pack_context pack{};
    bool packing = false;
    bool full = false;
    int version = 0;
    std::map<int, std::unique_ptr<Face>> faces;
    int usedRows = 0;                          // rows 0..usedRows may hold ink
    int changedFirst = kSize, changedEnd = 0;  // rows changed since the last take

    void Changed(int first, int end) {
        first = std::clamp(first, 0, kSize);
        end = std::clamp(end, first, kSize);
        if (first == end)
            return;
        changedFirst = std::min(changedFirst, first);
        changedEnd = std::max(changedEnd, end);
        usedRows = std::max(usedRows, end);
    }

    void Restart() {
        if (packing)
            stbtt_PackEnd(&pack);
        // The rest of the bitmap is still clear.
        std::memset(bitmap.get(), 0, static_cast<size_t>(usedRows) * kSize);
        Changed(0, usedRows);
        usedRows = 0;
        faces.clear();
        full = false;
        // One pixel between glyphs, so bilinear filtering never reads a neighbour.
        packing = stbtt_PackBegin(&pack, bitmap.get(), kSize, kSize, 0, 1, nullptr) != 0;
        if (packing)
            stbtt_PackSetOversampling(&pack, 1, 1);
        ++version;
    }

    // Sizes come in rising order and only a strictly smaller gap replaces the best, so a tie goes
    // to the smaller size: with 20 and 24 baked, 22 gives 20. Null when nothing is baked yet.
    const Face* Nearest(int pixels) const {
        const Face* best = nullptr;
        for (const auto& [size, face] : faces)
            if (!best || std::abs(size - pixels) < std::abs(best->pixels - pixels))
                best = face.get();
        return best;
    }

    const Face* Bake(int pixels) {
        if (!packing || full)
            return Nearest(pixels);
        std::array<stbtt_packedchar, kGlyphCount> chars{};
        if (!stbtt_PackFontRange(&pack, ttf.data(), 0, static_cast<float>(pixels), kFirstGlyph,
                                 kGlyphCount, chars.data())) {
            full = true;        // what did fit is never read: the atlas starts over next frame
            Changed(0, kSize);  // somewhere in it, and cleared whole at the start over
            ++version;
            return Nearest(pixels);
        }
        auto face = std::make_unique<Face>();
        face->pixels = pixels;
        int a = 0, d = 0, gap = 0;
        stbtt_GetFontVMetrics(&info, &a, &d, &gap);
        const float scale = stbtt_ScaleForPixelHeight(&info, static_cast<float>(pixels));
        face->ascent = static_cast<float>(a) * scale;
        face->descent = static_cast<float>(d) * scale;
        const float texel = 1.0f / kSize;
        int first = kSize, end = 0;
        for (int i = 0; i < kGlyphCount; ++i) {
            const stbtt_packedchar& c = chars[static_cast<size_t>(i)];
            // With the padding row on either side, which a filtered look-up may touch.
            first = std::min(first, c.y0 - 1);
            end = std::max(end, c.y1 + 1);
            Glyph& g = face->glyphs[static_cast<size_t>(i)];
            // Packed offsets grow downwards from the baseline; ours grow upwards.
            g.lo = Vec2(c.xoff, -c.yoff2);
            g.hi = Vec2(c.xoff2, -c.yoff);
            g.uvLo = Vec2(static_cast<float>(c.x0) * texel, static_cast<float>(c.y1) * texel);
            g.uvHi = Vec2(static_cast<float>(c.x1) * texel, static_cast<float>(c.y0) * texel);
            g.advance = c.xadvance;
        }
        Changed(first, end);
        ++version;
        return (faces[pixels] = std::move(face)).get();
    }
};

float FontAtlas::Face::Width(const std::string& printable) const {
    float w = 0;
    for (const char ch : printable) {
        // The cast matters where char is signed: bytes above 127 would turn negative. Characters
        // without a glyph add no width.
        const int i = static_cast<unsigned char>(ch) - kFirstGlyph;
        if (i >= 0 && i < kGlyphCount)
            w += glyphs[static_cast<size_t>(i)].advance;
    }
    return w;
}

FontAtlas::FontAtlas() : impl_(std::make_unique<Impl>()) {}

FontAtlas::~FontAtlas() {
    if (impl_->packing)
        stbtt_PackEnd(&impl_->pack);
}

bool FontAtlas::Load(std::string ttf) {
    Impl& r = *impl_;
    if (r.packing) {
        stbtt_PackEnd(&r.pack);
        r.packing = false;
    }
    r.faces.clear();
    r.ttf.assign(ttf.begin(), ttf.end());
    // stb_truetype trusts the tables it is pointed at (the font is the one the build makes):
    // bytes too short for a font's header, or not starting as a font does, are turned away.
    const int offset = r.ttf.size() >= 12 ? stbtt_GetFontOffsetForIndex(r.ttf.data(), 0) : -1;
    r.loaded = offset >= 0 && stbtt_InitFont(&r.info, r.ttf.data(), offset) != 0;
    if (!r.loaded)
        return false;
    if (!r.bitmap)
        r.bitmap = std::make_unique<unsigned char[]>(static_cast<size_t>(kSize) * kSize);
    else
        r.usedRows = kSize;  // cleared whole by the start over below
    r.Restart();
    return r.packing;
}

bool FontAtlas::loaded() const {
    return impl_->loaded && impl_->packing;
}

const FontAtlas::Face* FontAtlas::FaceAt(int pixels) {
    if (!loaded())
        return nullptr;
    pixels = std::clamp(pixels, kMinPixels, kMaxPixels);
    const auto it = impl_->faces.find(pixels);
    return it != impl_->faces.end() ? it->second.get() : impl_->Bake(pixels);
}

void FontAtlas::BeginFrame() {
    if (impl_->full)
        impl_->Restart();
}

const unsigned char* FontAtlas::bitmap() const {
    return impl_->bitmap.get();
}

FontAtlas::Rows FontAtlas::TakeChangedRows() {
    Impl& r = *impl_;
    const Rows rows{r.changedFirst, std::max(0, r.changedEnd - r.changedFirst)};
    r.changedFirst = kSize;
    r.changedEnd = 0;
    return rows;
}

int FontAtlas::version() const {
    return impl_->version;
}

int FontAtlas::FitPixels(float pixels) {
    // Rounding down keeps text from outgrowing its space, and the coarser steps let close sizes
    // share a face. Within the limits, 47.9 gives 46, 101 gives 100 and 150 gives 144.
    const int p = static_cast<int>(std::floor(
        std::clamp(pixels, static_cast<float>(kMinPixels), static_cast<float>(kMaxPixels))));
    // Every size up to 32 pixels, then steps of 2, 4 and 8: at most a few percent smaller.
    if (p <= 32)
        return p;
    if (p <= 64)
        return p - p % 2;
    if (p <= 128)
        return p - p % 4;
    return p - p % 8;
}

std::string FontAtlas::Printable(const std::string& utf8) {
    std::string out;
    // A multi-byte UTF-8 character starts with a byte of 0xC0 or more and continues with bytes
    // below that, so it yields a single '?': the bytes C3 A9 become one mark. Other bytes without
    // a glyph are dropped, except the newline.
    for (const char ch : utf8) {
        const auto u = static_cast<unsigned char>(ch);
        if (u == '\n' || (u >= kFirstGlyph && u < kFirstGlyph + kGlyphCount))
            out += ch;
        else if (u >= 0xC0)
            out += '?';
    }
    return out;
}

}  // namespace cf
