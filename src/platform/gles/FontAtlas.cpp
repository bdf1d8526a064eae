#include "platform/gles/FontAtlas.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace cf {

struct FontAtlas::Impl {
    std::vector<unsigned char> ttf;
    stbtt_fontinfo info{};
    bool loaded = false;
    std::vector<unsigned char> bitmap;
    stbtt_pack_context pack{};
    bool packing = false;
    bool full = false;
    int version = 0;
    std::map<int, std::unique_ptr<Face>> faces;

    void Restart() {
        if (packing)
            stbtt_PackEnd(&pack);
        std::fill(bitmap.begin(), bitmap.end(), 0);
        faces.clear();
        full = false;
        // One pixel between glyphs, so bilinear filtering never reads a neighbour.
        packing = stbtt_PackBegin(&pack, bitmap.data(), kSize, kSize, 0, 1, nullptr) != 0;
        if (packing)
            stbtt_PackSetOversampling(&pack, 1, 1);
        ++version;
    }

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
            full = true;  // what did fit is never read: the atlas starts over next frame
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
        for (int i = 0; i < kGlyphCount; ++i) {
            const stbtt_packedchar& c = chars[static_cast<size_t>(i)];
            Glyph& g = face->glyphs[static_cast<size_t>(i)];
            // Packed offsets grow downwards from the baseline; ours grow upwards.
            g.lo = Vec2(c.xoff, -c.yoff2);
            g.hi = Vec2(c.xoff2, -c.yoff);
            g.uvLo = Vec2(static_cast<float>(c.x0) * texel, static_cast<float>(c.y1) * texel);
            g.uvHi = Vec2(static_cast<float>(c.x1) * texel, static_cast<float>(c.y0) * texel);
            g.advance = c.xadvance;
        }
        ++version;
        return (faces[pixels] = std::move(face)).get();
    }
};

float FontAtlas::Face::Width(const std::string& printable) const {
    float w = 0;
    for (const char ch : printable) {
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
    r.bitmap.assign(static_cast<size_t>(kSize) * kSize, 0);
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

const std::vector<unsigned char>& FontAtlas::bitmap() const {
    return impl_->bitmap;
}

int FontAtlas::version() const {
    return impl_->version;
}

int FontAtlas::FitPixels(float pixels) {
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
