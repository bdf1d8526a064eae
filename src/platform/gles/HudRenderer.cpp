#include "platform/gles/HudRenderer.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <glm/gtc/type_ptr.hpp>
#include <map>
#include <vector>

#include "platform/AssetFiles.h"
#include "platform/Button.h"
#include "platform/Engine.h"
#include "platform/FloatingStick.h"
#include "platform/HudLayout.h"
#include "platform/Image.h"
#include "platform/Joystick.h"
#include "platform/Math3D.h"
#include "platform/Text.h"
#include "platform/gles/FontAtlas.h"
#include "platform/gles/GlProgram.h"
#include "platform/gles/WorldScene.h"

namespace cf {

namespace {

// The labels' font, shipped with the assets (scripts/make-font cuts it from DejaVu Sans Bold).
constexpr const char* kFontPath = "fonts/hud.ttf";
constexpr std::size_t kMaxFontBytes = 16u << 20;
// Labels standing in the world are drawn from one face, scaled: their size on the screen
// changes with their distance anyway.
constexpr int kWorldFacePixels = 48;

// ---- shaders --------------------------------------------------------------------------------

constexpr const char* kHudVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aShape;
layout(location = 4) in float aKind;
uniform mat4 uTransform;
out vec2 vUv;
out vec4 vColor;
out vec4 vShape;
out float vKind;
void main() {
    vUv = aUv;
    vColor = aColor;
    vShape = aShape;
    vKind = aKind;
    gl_Position = uTransform * vec4(aPosition, 1.0);
}
)";

// Kinds: 0 flat, 1 glyph (atlas coverage), 2 rounded box, 3 its outline, 4 gear. Shapes are
// distance fields over the quad's own units (uv: the point from the shape's centre; shape:
// half width, half height, corner radius, half the outline's thickness), so their edges are
// smooth at any size and on panels in the world alike.
constexpr const char* kHudFragment = R"(#version 300 es
precision highp float;
uniform sampler2D uAtlas;
in vec2 vUv;
in vec4 vColor;
in vec4 vShape;
in float vKind;
out vec4 fragColor;
float roundBox(vec2 p, vec2 halfSize, float r) {
    vec2 q = abs(p) - halfSize + r;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
void main() {
    float coverage = 1.0;
    if (vKind > 0.5 && vKind < 1.5) {
        coverage = texture(uAtlas, vUv).r;
    } else if (vKind > 1.5) {
        float d;
        if (vKind < 3.5) {
            d = roundBox(vUv, vShape.xy, vShape.z);
            if (vKind > 2.5)
                d = abs(d + vShape.w) - vShape.w;
        } else {
            float radius = vShape.x;
            float r = length(vUv);
            float tooth = clamp(cos(atan(vUv.y, vUv.x) * 8.0) * 1.8 + 0.3, 0.0, 1.0);
            d = max(r - radius * mix(0.72, 1.0, tooth), radius * 0.32 - r);
        }
        coverage = clamp(0.5 - d / max(fwidth(d), 1e-4), 0.0, 1.0);
    }
    fragColor = vec4(vColor.rgb, vColor.a * coverage);
}
)";

enum Kind { kFlatShape = 0, kGlyphShape = 1, kBoxShape = 2, kOutlineShape = 3, kGearShape = 4 };

struct HudVertex {
    Vec3 position;
    Vec2 uv;
    Vec4 color;
    Vec4 shape;
    float kind;
};

// Where a flat layout lands: a point p of it at origin + x * p.x + y * p.y.
struct Plane {
    Vec3 origin = Vec3(0);
    Vec3 x = Vec3(1, 0, 0);
    Vec3 y = Vec3(0, 1, 0);

    Vec3 At(const Vec2& p) const { return origin + x * p.x + y * p.y; }

    // Pixels of a screen that size to device units.
    static Plane OfPixels(const Vec2& screen) {
        const Vec2 half = glm::max(screen * 0.5f, Vec2(1e-6f));
        return Plane{Vec3(-1, -1, 0), Vec3(1 / half.x, 0, 0), Vec3(0, 1 / half.y, 0)};
    }
    static Plane OfPanel(const WorldPanel& panel) { return Plane{panel.origin, panel.x, panel.y}; }
};

struct Box {
    Vec2 lo = Vec2(0), hi = Vec2(0);
    Vec2 Centre() const { return (lo + hi) * 0.5f; }
    Vec2 Size() const { return hi - lo; }
    Box Shifted(const Vec2& d) const { return Box{lo + d, hi + d}; }
    Box Inset(float by) const { return Box{lo + Vec2(by), hi - Vec2(by)}; }
    Box Clipped(const Box& to) const {
        Box b{glm::max(lo, to.lo), glm::min(hi, to.hi)};
        b.hi = glm::max(b.hi, b.lo);
        return b;
    }
    static Box Around(const Vec2& centre, const Vec2& size) {
        return Box{centre - size * 0.5f, centre + size * 0.5f};
    }
};

Vec4 ToVec4(const Color& c) {
    return Vec4(c.r, c.g, c.b, c.a);
}

// How a sprite name is drawn until there are sprite pictures: a base colour the image's colour
// tints, its shape, the caption and the icon the picture carries.
enum class Shape { Bar, Panel, Button, Round, Hand, Sheet, Bare };
enum class Icon { None, Coin, Gear };
struct SpriteLook {
    Vec3 base = Vec3(1);
    Shape shape = Shape::Bar;
    const char* caption = nullptr;
    Icon icon = Icon::None;
};

SpriteLook LookOfSprite(const std::string& sprite) {
    const Vec3 navy(0.1f, 0.13f, 0.26f);
    static const std::map<std::string, SpriteLook> looks{
        {"level_bar", {navy, Shape::Panel}},
        {"coin_panel", {navy, Shape::Panel, nullptr, Icon::Coin}},
        {"button_start", {Vec3(0.2f, 0.75f, 0.3f), Shape::Button, "PLAY"}},
        {"button_restart", {Vec3(0.95f, 0.55f, 0.15f), Shape::Button, "RETRY"}},
        {"button_next", {Vec3(0.2f, 0.75f, 0.3f), Shape::Button, "NEXT"}},
        {"button_fight", {Vec3(0.9f, 0.22f, 0.2f), Shape::Button, "FIGHT!"}},
        {"button_small", {Vec3(0.24f, 0.3f, 0.5f), Shape::Button}},
        {"button_settings", {Vec3(0.24f, 0.3f, 0.5f), Shape::Button, nullptr, Icon::Gear}},
        {"button_debug", {Vec3(0.3f, 0.32f, 0.4f), Shape::Button}},
        {"debug_panel", {Vec3(0.1f, 0.1f, 0.14f), Shape::Panel}},
        {"hint_drag", {Vec3(0.1f, 0.1f, 0.14f), Shape::Panel, "DRAG TO STEER"}},
        {"hand", {Vec3(1, 0.86f, 0.72f), Shape::Hand}},
        {"icon_fight", {Vec3(0.95f, 0.45f, 0.15f), Shape::Round}},
        {"icon_shoot", {Vec3(0.25f, 0.7f, 0.95f), Shape::Round}},
        {"bar_back", {Vec3(1)}},
        {"sheet", {navy, Shape::Sheet}},
        {"dim", {Vec3(0), Shape::Sheet}},
        {"coin", {Vec3(1), Shape::Bare, nullptr, Icon::Coin}},
    };
    const auto it = looks.find(sprite);
    return it == looks.end() ? SpriteLook{} : it->second;
}

// What an item does to the items under it: moves them with a pressed button's face and keeps
// them to the part of it its icon leaves free.
struct Inherited {
    Vec2 shift = Vec2(0);
    Box room;
};

}  // namespace

struct HudRenderer::Impl {
    GLuint program = 0;
    GLint uAtlas = -1, uTransform = -1;
    GLuint vao = 0, vbo = 0, atlas = 0;
    int uploaded = -1;  // the atlas version on the GPU
    FontAtlas font;
    bool fontTried = false;
    int drawCalls = 0;
    std::string overlay;
    const FloatingStick* stick = nullptr;
    std::vector<HudVertex> hud;
    std::map<const GameObject*, Inherited> inherited;

    void LoadFont(Engine& engine);

    ~Impl() {
        glDeleteVertexArrays(1, &vao);
        glDeleteBuffers(1, &vbo);
        glDeleteTextures(1, &atlas);
        glDeleteProgram(program);
    }

    // ---- shapes -----------------------------------------------------------------------------

    void Quad(const Plane& plane, Box b, Vec2 uvLo, Vec2 uvHi, const Vec4& c, const Vec4& shape,
              Kind kind) {
        auto v = [&](Vec2 p, Vec2 uv) { return HudVertex{plane.At(p), uv, c, shape, float(kind)}; };
        const HudVertex v00 = v(b.lo, uvLo), v11 = v(b.hi, uvHi);
        const HudVertex v10 = v(Vec2(b.hi.x, b.lo.y), Vec2(uvHi.x, uvLo.y));
        const HudVertex v01 = v(Vec2(b.lo.x, b.hi.y), Vec2(uvLo.x, uvHi.y));
        hud.insert(hud.end(), {v00, v10, v11, v00, v11, v01});
    }

    void FlatRect(const Plane& plane, const Box& b, const Vec4& c) {
        Quad(plane, b, Vec2(0), Vec2(0), c, Vec4(0), kFlatShape);
    }

    // A distance-field shape over b, its quad a little larger so the smoothed edge is whole.
    void Field(const Plane& plane, const Box& b, float radius, float outline, const Vec4& c,
               Kind kind) {
        if (c.w <= 0 || b.hi.x <= b.lo.x || b.hi.y <= b.lo.y)
            return;
        const Vec2 half = b.Size() * 0.5f;
        const float pad = std::max(1.0f, std::min(half.x, half.y) * 0.05f);
        const Box quad = b.Inset(-pad);
        const Vec4 shape(half, std::min(radius, std::min(half.x, half.y)), outline * 0.5f);
        Quad(plane, quad, quad.lo - b.Centre(), quad.hi - b.Centre(), c, shape, kind);
    }

    void RoundBox(const Plane& plane, const Box& b, float radius, const Vec4& c) {
        Field(plane, b, radius, 0, c, kBoxShape);
    }
    void Outline(const Plane& plane, const Box& b, float radius, float thickness, const Vec4& c) {
        Field(plane, b, radius, thickness, c, kOutlineShape);
    }
    void Disc(const Plane& plane, Vec2 centre, float r, const Vec4& c) {
        RoundBox(plane, Box::Around(centre, Vec2(2 * r)), r, c);
    }
    void Ring(const Plane& plane, Vec2 centre, float r, float thickness, const Vec4& c) {
        Outline(plane, Box::Around(centre, Vec2(2 * r)), r, thickness, c);
    }

    // A gold coin: rim, face, an inner ring and a glint.
    void Coin(const Plane& plane, Vec2 centre, float r) {
        Disc(plane, centre + Vec2(0, -r * 0.08f), r, Vec4(0.45f, 0.28f, 0.02f, 0.6f));
        Disc(plane, centre, r, Vec4(0.78f, 0.5f, 0.05f, 1));
        Disc(plane, centre, r * 0.84f, Vec4(1, 0.8f, 0.18f, 1));
        Ring(plane, centre, r * 0.62f, r * 0.12f, Vec4(0.86f, 0.6f, 0.08f, 1));
        Disc(plane, centre + Vec2(-r * 0.36f, r * 0.36f), r * 0.16f, Vec4(1, 1, 0.85f, 0.85f));
    }

    // A hand pointing up, its fingertip at the top middle: a palm, the index finger, the
    // knuckles of the folded fingers and a thumb, on a dark outline.
    void Hand(const Plane& plane, const Box& b, const Vec4& skin) {
        const float s = std::min(b.Size().x, b.Size().y);
        const Vec2 c = b.Centre();
        struct Part {
            Vec2 centre, size;
        };
        const std::array<Part, 6> parts{
            Part{Vec2(0.04f, -0.22f), Vec2(0.5f, 0.46f)},   // palm
            Part{Vec2(-0.12f, 0.12f), Vec2(0.17f, 0.62f)},  // index finger
            Part{Vec2(0.04f, -0.01f), Vec2(0.15f, 0.2f)},   // the folded fingers
            Part{Vec2(0.16f, -0.03f), Vec2(0.15f, 0.18f)},
            Part{Vec2(0.26f, -0.07f), Vec2(0.13f, 0.16f)},
            Part{Vec2(-0.24f, -0.2f), Vec2(0.15f, 0.3f)},  // thumb
        };
        const float o = s * 0.045f;
        for (const Part& p : parts) {
            const Box part = Box::Around(c + p.centre * s, p.size * s);
            RoundBox(plane, part.Inset(-o), p.size.x * s * 0.5f + o,
                     Vec4(0.2f, 0.12f, 0.08f, 0.9f * skin.w));
        }
        for (const Part& p : parts)
            RoundBox(plane, Box::Around(c + p.centre * s, p.size * s), p.size.x * s * 0.5f, skin);
        // A nail on the fingertip.
        RoundBox(plane, Box::Around(c + Vec2(-0.12f, 0.34f) * s, Vec2(0.09f, 0.1f) * s), 0.045f * s,
                 Vec4(1, 0.95f, 0.92f, skin.w));
    }

    void Gear(const Plane& plane, Vec2 centre, float r, const Vec4& c) {
        Field(plane, Box::Around(centre, Vec2(2 * r)), r, 0, c, kGearShape);
    }

    // ---- labels -----------------------------------------------------------------------------

    // Text centred on a box (or, with leftAligned, from its left edge), as large as the box's
    // height allows and shrunk to its width. In pixels (screenPixels) each line is drawn from
    // the face of its exact size on whole pixels; in the world from one face, scaled.
    void Label(const Plane& plane, const std::string& utf8, const Box& box, bool screenPixels,
               bool leftAligned = false, const Vec4& tint = Vec4(1)) {
        const std::string text = FontAtlas::Printable(utf8);
        if (text.empty() || !font.loaded() || tint.w <= 0)
            return;
        std::vector<std::string> lines;
        for (size_t at = 0;;) {
            const size_t nl = text.find('\n', at);
            lines.push_back(text.substr(at, nl == std::string::npos ? nl : nl - at));
            if (nl == std::string::npos)
                break;
            at = nl + 1;
        }
        const Vec2 size = box.Size();
        const auto count = static_cast<float>(lines.size());
        auto widest = [&](const FontAtlas::Face& f) {
            float w = 0;
            for (const auto& l : lines)
                w = std::max(w, f.Width(l));
            return w;
        };
        const FontAtlas::Face* face = nullptr;
        float scale = 1;
        if (screenPixels) {
            float wanted = size.y * 0.75f / count;
            for (int tries = 0; tries < 3; ++tries) {
                face = font.FaceAt(FontAtlas::FitPixels(wanted));
                const float w = face ? widest(*face) : 0;
                if (!face || w <= size.x * 0.95f)
                    break;
                wanted =
                    std::min(wanted - 1, static_cast<float>(face->pixels) * size.x * 0.95f / w);
            }
            if (!face)
                return;
        } else {
            face = font.FaceAt(kWorldFacePixels);
            if (!face)
                return;
            scale = size.y * 0.75f / (static_cast<float>(face->pixels) * count);
            const float w = widest(*face);
            if (w * scale > size.x * 0.95f)
                scale = size.x * 0.95f / w;
        }
        auto snap = [&](float v) { return screenPixels ? std::round(v) : v; };
        const float lineHeight = static_cast<float>(face->pixels) * scale;
        const float top = box.Centre().y + lineHeight * count * 0.5f;
        // White on a dark outline, so labels read on light and dark pictures alike.
        const float o =
            screenPixels ? std::max(1.0f, std::round(lineHeight * 0.06f)) : lineHeight * 0.05f;
        const std::array<Vec2, 9> offsets{Vec2(-o, 0), Vec2(o, 0),   Vec2(0, -o),
                                          Vec2(0, o),  Vec2(-o, -o), Vec2(o, -o),
                                          Vec2(-o, o), Vec2(o, o),   Vec2(0)};
        for (size_t pass = 0; pass < offsets.size(); ++pass) {
            // The outline's passes overlap and their opacities compound (1 - 0.15^passes): a
            // faded label scales that exponent, so the outline fades with its letters.
            const float outlineAlpha = 1 - std::pow(0.15f, std::min(tint.w, 1.0f));
            const Vec4 color =
                pass + 1 < offsets.size() ? Vec4(0.08f, 0.08f, 0.14f, outlineAlpha) : tint;
            for (size_t i = 0; i < lines.size(); ++i) {
                const float width = face->Width(lines[i]) * scale;
                const float left =
                    snap(leftAligned ? box.lo.x : box.Centre().x - width * 0.5f) + offsets[pass].x;
                const float baseline =
                    snap(top - (face->ascent * scale + lineHeight * static_cast<float>(i))) +
                    offsets[pass].y;
                float pen = 0;
                for (const char ch : lines[i]) {
                    const auto& g = face->glyphs[static_cast<size_t>(
                        static_cast<unsigned char>(ch) - FontAtlas::kFirstGlyph)];
                    const Vec2 at(left + snap(pen * scale), baseline);
                    if (g.hi.x > g.lo.x)
                        Quad(plane, Box{at + g.lo * scale, at + g.hi * scale}, g.uvLo, g.uvHi,
                             color, Vec4(0), kGlyphShape);
                    pen += g.advance;
                }
            }
        }
    }

    // ---- pictures ---------------------------------------------------------------------------

    // Draws an image over b and returns where what stands on it goes: the face of a button
    // (lower while pressed), the room an icon leaves.
    Box Picture(const Plane& plane, const Image& image, const Box& b, bool pressed,
                bool screenPixels) {
        const SpriteLook look = LookOfSprite(image.sprite);
        const Vec4 c(look.base * Vec3(ToVec4(image.color)), image.color.a);
        const Vec2 size = b.Size();
        const float small = std::min(size.x, size.y);
        const float fill = math::Clamp01(image.fillAmount);
        Box face = b;
        switch (look.shape) {
            case Shape::Hand:
                Hand(plane, b, c);
                break;
            case Shape::Bare:
                break;
            case Shape::Sheet: {
                // A window or a veil: nearly square corners, whatever its size.
                const float radius = std::min(small * 0.06f, screenPixels ? 18.0f : small);
                RoundBox(plane, b, radius, c);
                if (look.base != Vec3(0))
                    Outline(plane, b, radius, std::max(1.5f, small * 0.006f),
                            Vec4(1, 1, 1, 0.25f * c.w));
                break;
            }
            case Shape::Round: {
                const float r = small * 0.5f;
                Disc(plane, b.Centre(), r, Vec4(Vec3(c) * 0.55f, c.w));
                Disc(plane, b.Centre(), r * 0.82f, c);
                break;
            }
            case Shape::Panel: {
                const float radius = small * (look.caption ? 0.3f : 0.5f);
                RoundBox(plane, b, radius, Vec4(Vec3(c), 0.85f * c.w));
                Outline(plane, b, radius, std::max(1.5f, small * 0.04f),
                        Vec4(1, 1, 1, 0.22f * c.w));
                break;
            }
            case Shape::Button: {
                // A raised face on a darker lip; pressed, the face sinks onto the lip.
                const float depth = math::Clamp(size.y * 0.09f, screenPixels ? 2.0f : 0.0f, 14);
                const float radius = small * 0.3f;
                face =
                    pressed ? Box{b.lo, b.hi - Vec2(0, depth)} : Box{b.lo + Vec2(0, depth), b.hi};
                const Vec3 rgb = pressed ? Vec3(c) * 0.82f : Vec3(c);
                if (!pressed)
                    RoundBox(plane, Box{b.lo, b.hi - Vec2(0, depth)}, radius,
                             Vec4(Vec3(c) * 0.5f, c.w));
                RoundBox(plane, face, radius, Vec4(rgb, c.w));
                const float inset = std::max(2.0f, size.y * 0.07f);
                const Box shine{Vec2(face.lo.x + inset, face.Centre().y),
                                face.hi - Vec2(inset, inset * 0.7f)};
                RoundBox(plane, shine, radius * 0.7f,
                         Vec4(1, 1, 1, (pressed ? 0.08f : 0.18f) * c.w));
                Outline(plane, face, radius, std::max(1.5f, small * 0.035f),
                        Vec4(Vec3(c) * 0.4f, 0.8f * c.w));
                break;
            }
            case Shape::Bar: {
                const float radius = small * 0.3f;
                if (fill >= 1) {
                    RoundBox(plane, b, radius, c);
                } else if (fill > 0) {
                    const Box part{b.lo, Vec2(b.lo.x + size.x * fill, b.hi.y)};
                    RoundBox(plane, part, std::min(radius, part.Size().x * 0.5f), c);
                }
                break;
            }
        }
        // Labels keep clear of the rounded ends.
        Box room = face;
        if (look.shape == Shape::Button || look.shape == Shape::Panel) {
            const float pad = std::min(small * 0.18f, face.Size().x * 0.08f);
            room.lo.x += pad;
            room.hi.x -= pad;
        }
        if (look.icon != Icon::None) {
            // On a wide picture the icon stands at the left end and what stands on the picture
            // keeps right of it; on a square one (an icon button) it fills the middle.
            const Vec2 fs = face.Size();
            const bool wide = fs.x > fs.y * 1.6f;
            const float r = wide ? std::min(fs.y * 0.36f, fs.x * 0.25f) : small * 0.3f;
            const Vec2 at = wide ? Vec2(face.lo.x + fs.y * 0.5f, face.Centre().y) : face.Centre();
            if (look.icon == Icon::Coin)
                Coin(plane, at, r);
            else
                Gear(plane, at, r, Vec4(0.93f, 0.95f, 1, c.w));
            room.lo.x = at.x + r * 1.25f;
        }
        if (look.caption)
            Label(plane, look.caption, Box::Around(face.Centre(), face.Size() * Vec2(0.85f, 0.6f)),
                  screenPixels);
        return room;
    }

    // Items of a canvas (boxes in pixels) or of a panel in the world (canvas units).
    void Items(const Plane& plane, const std::vector<HudItem>& items, const std::vector<Box>& boxes,
               bool screenPixels) {
        inherited.clear();
        for (size_t i = 0; i < items.size(); ++i) {
            const HudItem& item = items[i];
            Box box = boxes[i];
            Inherited from{Vec2(0), Box{Vec2(-1e9f), Vec2(1e9f)}};
            for (const Transform* t = item.object ? item.object->transform().parent() : nullptr; t;
                 t = t->parent())
                if (const auto it = inherited.find(&t->gameObject()); it != inherited.end()) {
                    from = it->second;
                    break;
                }
            box = box.Shifted(from.shift);
            if (item.text)
                box = box.Clipped(from.room);
            Inherited mine = from;
            if (item.image) {
                const bool pressed = item.button && item.button->pressed();
                const Box room = Picture(plane, *item.image, box, pressed, screenPixels);
                // A sunk face carries what stands on it down with it.
                mine.shift.y += room.Centre().y - box.Centre().y;
                mine.room = room.Clipped(from.room);
            }
            if (item.object)
                inherited[item.object] = mine;
            if (item.text)
                Label(plane, item.text->text(), box, screenPixels, false, ToVec4(item.text->color));
        }
    }

    // ---- the stick --------------------------------------------------------------------------

    void StickAt(const Plane& pixels, Vec2 base, Vec2 knob, float r, float alpha) {
        Disc(pixels, base, r, Vec4(0.1f, 0.1f, 0.15f, 0.25f * alpha));
        Ring(pixels, base, r, r * 0.08f, Vec4(1, 1, 1, 0.6f * alpha));
        Disc(pixels, knob, r * 0.42f, Vec4(1, 1, 1, 0.65f * alpha));
    }

    // ---- frame ------------------------------------------------------------------------------

    void Flush(const Mat4& transform, bool depthTest) {
        if (hud.empty())
            return;
        if (font.version() != uploaded && atlas) {
            // Only the rows a new face or a start over changed: the whole atlas is 4 MB.
            if (const FontAtlas::Rows rows = font.TakeChangedRows(); rows.count > 0) {
                glBindTexture(GL_TEXTURE_2D, atlas);
                glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
                glTexSubImage2D(GL_TEXTURE_2D, 0, 0, rows.first, FontAtlas::kSize, rows.count,
                                GL_RED, GL_UNSIGNED_BYTE,
                                font.bitmap() + static_cast<size_t>(rows.first) * FontAtlas::kSize);
            }
            uploaded = font.version();
        }
        if (depthTest)
            glEnable(GL_DEPTH_TEST);
        else
            glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(program);
        glUniformMatrix4fv(uTransform, 1, GL_FALSE, glm::value_ptr(transform));
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, atlas);
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(hud.size() * sizeof(HudVertex)),
                     hud.data(), GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(hud.size()));
        ++drawCalls;
        glBindVertexArray(0);
        glDepthMask(GL_TRUE);
        hud.clear();
    }

    void DrawScreen(Engine& engine, int width, int height) {
        hud.clear();
        const Vec2 screen(static_cast<float>(width), static_cast<float>(height));
        const Plane pixels = Plane::OfPixels(screen);
        Screen laidOut = engine.screen;
        laidOut.width = width;
        laidOut.height = height;
        for (const HudCanvas& canvas : CollectHud(engine.scene, laidOut)) {
            std::vector<Box> boxes;
            const Vec2 perUnit = canvas.areaSize * screen / glm::max(canvas.size, Vec2(1e-6f));
            for (const HudItem& item : canvas.items)
                boxes.push_back(item.toScreenEdges
                                    ? Box{Vec2(0), screen}
                                    : Box::Around(canvas.CanvasToScreen(item.centre, screen),
                                                  item.size * perUnit));
            Items(pixels, canvas.items, boxes, true);
            // The idle joystick shows only while something drives it: at rest where the HUD
            // puts it when keys or a script push its knob, else where the finger holds the
            // window's floating stick. Unused it is hidden, so it covers none of the park.
            for (const HudItem& item : canvas.items) {
                if (!item.joystick || (stick && stick->held()))
                    continue;
                Vec2 axes(item.joystick->Horizontal(), item.joystick->Vertical());
                if (axes == Vec2(0))
                    continue;
                if (glm::length(axes) > 1)
                    axes = glm::normalize(axes);
                const Vec2 centre = canvas.CanvasToScreen(item.centre, screen);
                const float r = FloatingStick::kRadius * std::min(screen.x, screen.y);
                StickAt(pixels, centre, centre + axes * r * 0.6f, r, 1.15f);
            }
        }
        // The floating stick where it is held, see-through so the park shows beneath it.
        if (stick && stick->held())
            StickAt(pixels, stick->base(), stick->knob(), stick->radius(), 1);
        const Rect safe = laidOut.safeArea();
        const Box area{Vec2(safe.x, safe.y), Vec2(safe.x + safe.width, safe.y + safe.height)};
        if (!overlay.empty()) {
            // On a dark backing, in the top-left corner.
            const float lineHeight = std::max(18.0f, screen.y / 48);
            const auto lines =
                static_cast<float>(std::count(overlay.begin(), overlay.end(), '\n') + 1);
            const Vec2 size(std::min(lineHeight * 14, area.Size().x - 8), lineHeight * lines);
            const Vec2 lo(area.lo.x + 4, area.hi.y - 4 - size.y);
            FlatRect(pixels, Box{lo, lo + size}, Vec4(0, 0, 0, 0.55f));
            Label(pixels, overlay, Box{lo + Vec2(lineHeight * 0.2f, 0), lo + size}, true, true);
        }
        // A save that failed or a file set aside: one short line near the bottom edge, for a few
        // seconds, over nothing the player needs to see.
        if (const std::string notice = engine.notices.Showing(engine.time.frame); !notice.empty()) {
            const float lineHeight = std::max(18.0f, screen.y / 40);
            const Vec2 size(area.Size().x * 0.9f, lineHeight * 1.3f);
            // Clear of the debug panel's folded bar in the corner below.
            const Vec2 lo(area.Centre().x - size.x * 0.5f,
                          area.lo.y + std::max(36.0f, lineHeight * 1.6f));
            RoundBox(pixels, Box{lo, lo + size}, lineHeight * 0.3f,
                     Vec4(0.35f, 0.05f, 0.05f, 0.75f));
            Label(pixels, notice, Box::Around(lo + size * 0.5f, Vec2(size.x, lineHeight)), true);
        }
        Flush(Mat4(1), false);
    }
};

HudRenderer::HudRenderer() : impl_(std::make_unique<Impl>()) {}
HudRenderer::~HudRenderer() = default;

bool HudRenderer::Init(std::string& error) {
    Impl& r = *impl_;
    r.program = LinkProgram(kHudVertex, kHudFragment, error);
    if (!r.program)
        return false;
    r.uAtlas = glGetUniformLocation(r.program, "uAtlas");
    r.uTransform = glGetUniformLocation(r.program, "uTransform");
    glUseProgram(r.program);
    glUniform1i(r.uAtlas, 0);  // the atlas is always on unit 0
    glUseProgram(0);
    glGenVertexArrays(1, &r.vao);
    glGenBuffers(1, &r.vbo);
    glBindVertexArray(r.vao);
    glBindBuffer(GL_ARRAY_BUFFER, r.vbo);
    auto attribute = [](GLuint at, GLint n, size_t offset) {
        glEnableVertexAttribArray(at);
        glVertexAttribPointer(at, n, GL_FLOAT, GL_FALSE, sizeof(HudVertex),
                              reinterpret_cast<const void*>(offset));
    };
    attribute(0, 3, offsetof(HudVertex, position));
    attribute(1, 2, offsetof(HudVertex, uv));
    attribute(2, 4, offsetof(HudVertex, color));
    attribute(3, 4, offsetof(HudVertex, shape));
    attribute(4, 1, offsetof(HudVertex, kind));
    glBindVertexArray(0);

    return true;
}

void HudRenderer::Impl::LoadFont(Engine& engine) {
    Impl& r = *this;
    std::string ttf, error;
    if (!engine.assets().Read(kFontPath, kMaxFontBytes, ttf, error)) {
        engine.log.Write(std::string("hud: no labels: cannot read ") + kFontPath + ": " + error);
        return;
    }
    if (!r.font.Load(std::move(ttf))) {
        engine.log.Write(std::string("hud: no labels: ") + kFontPath + " is not a TrueType font");
        return;
    }
    glGenTextures(1, &r.atlas);
    glBindTexture(GL_TEXTURE_2D, r.atlas);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Filled as faces are baked: only the rows of glyphs, and their padding, are ever read.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, FontAtlas::kSize, FontAtlas::kSize, 0, GL_RED,
                 GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    r.uploaded = r.font.version();
}

float HudRenderer::WorldLabelGrowth(float labelUnits, float pixelsPerUnit, float pixelsPerPoint) {
    const float points = labelUnits * pixelsPerUnit / std::max(pixelsPerPoint, 1e-3f);
    if (!(points > 0))
        return 1;
    return std::clamp(kLeastWorldLabelPoints / points, 1.0f, kMostWorldLabelGrowth);
}

void HudRenderer::DrawPanels(const std::vector<WorldPanel>& panels, const Mat4& viewProjection,
                             float viewportHeight, float pixelsPerPoint) {
    Impl& r = *impl_;
    r.hud.clear();
    auto screenY = [&](const Vec3& p) {
        const Vec4 clip = viewProjection * Vec4(p, 1);
        return clip.w > 1e-4f ? clip.y / clip.w * viewportHeight * 0.5f : 0.0f;
    };
    for (const WorldPanel& panel : panels) {
        // The smallest label's line height, in panel units (as Label sizes it).
        float least = 0;
        for (const HudItem& item : panel.items)
            if (item.text && !item.text->text().empty()) {
                const auto lines = static_cast<float>(
                    std::count(item.text->text().begin(), item.text->text().end(), '\n') + 1);
                const float units = item.size.y * 0.75f / lines;
                least = least > 0 ? std::min(least, units) : units;
            }
        WorldPanel drawn = panel;
        if (least > 0) {
            constexpr float kStep = 100;  // units: a span the projection resolves well
            const float perUnit =
                std::fabs(screenY(panel.origin + panel.y * kStep) - screenY(panel.origin)) / kStep;
            const float grow = WorldLabelGrowth(least, perUnit, pixelsPerPoint);
            drawn.x *= grow;
            drawn.y *= grow;
        }
        std::vector<Box> boxes;
        for (const HudItem& item : panel.items)
            boxes.push_back(Box::Around(item.centre, item.size));
        r.Items(Plane::OfPanel(drawn), panel.items, boxes, false);
    }
    r.Flush(viewProjection, false);
}

void HudRenderer::DrawScreen(Engine& engine, int width, int height) {
    impl_->DrawScreen(engine, width, height);
}

void HudRenderer::SetOverlay(std::string text) {
    impl_->overlay = std::move(text);
}

void HudRenderer::SetStick(const FloatingStick* stick) {
    impl_->stick = stick;
}

int HudRenderer::drawCalls() const {
    return impl_->drawCalls;
}

void HudRenderer::BeginFrame(Engine& engine) {
    impl_->drawCalls = 0;
    if (!impl_->fontTried) {
        impl_->fontTried = true;
        impl_->LoadFont(engine);
    }
    impl_->font.BeginFrame();
}

bool HudRenderer::hasFont() const {
    return impl_->font.loaded();
}

}  // namespace cf
