#include "platform/gles/Renderer.h"

#include <GLES3/gl3.h>
#include <stb_truetype.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <iterator>
#include <map>
#include <vector>

#include "platform/ArtCatalog.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/FloatingStick.h"
#include "platform/Image.h"
#include "platform/Joystick.h"
#include "platform/Math3D.h"
#include "platform/Text.h"
#include "platform/gles/HudLayout.h"
#include "platform/gles/WorldRenderer.h"
#include "platform/gles/WorldScene.h"

namespace cf {

namespace {

constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr float kBakedPixels = 64;
constexpr int kAtlasSize = 1024;
constexpr int kFirstGlyph = 32, kGlyphCount = 95;

// ---- shaders --------------------------------------------------------------------------------

constexpr const char* kHudVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uTransform;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uTransform * vec4(aPosition, 1.0);
}
)";

// A negative u marks a flat rectangle; otherwise the glyph atlas gives the coverage.
constexpr const char* kHudFragment = R"(#version 300 es
precision mediump float;
uniform sampler2D uAtlas;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() {
    float coverage = vUv.x < 0.0 ? 1.0 : texture(uAtlas, vUv).r;
    fragColor = vec4(vColor.rgb, vColor.a * coverage);
}
)";

GLuint Compile(GLenum kind, const char* source, std::string& error) {
    const GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        std::array<char, 1024> log{};
        glGetShaderInfoLog(s, static_cast<GLsizei>(log.size()), nullptr, log.data());
        error = std::string("shader: ") + log.data();
        glDeleteShader(s);
        return 0;
    }
    return s;
}

GLuint Link(const char* vertex, const char* fragment, std::string& error) {
    const GLuint vs = Compile(GL_VERTEX_SHADER, vertex, error);
    const GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, fragment, error) : 0;
    if (!vs || !fs) {
        glDeleteShader(vs);
        return 0;
    }
    const GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        std::array<char, 1024> log{};
        glGetProgramInfoLog(p, static_cast<GLsizei>(log.size()), nullptr, log.data());
        error = std::string("program: ") + log.data();
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

struct HudVertex {
    Vec3 position;
    Vec2 uv;
    Vec4 color;
};

// Where a flat layout lands: a point p of it at origin + x * p.x + y * p.y.
struct Plane {
    Vec3 origin = Vec3(0);
    Vec3 x = Vec3(1, 0, 0);
    Vec3 y = Vec3(0, 1, 0);

    Vec3 At(const Vec2& p) const { return origin + x * p.x + y * p.y; }

    // Canvas units to device units: the canvas rect covers the screen.
    static Plane OfCanvas(const HudCanvas& canvas) {
        const Vec2 half = glm::max(canvas.size * 0.5f, Vec2(1e-6f));
        return Plane{Vec3(-canvas.centre / half, 0), Vec3(1 / half.x, 0, 0),
                     Vec3(0, 1 / half.y, 0)};
    }
    static Plane OfPanel(const WorldPanel& panel) { return Plane{panel.origin, panel.x, panel.y}; }
};

Vec4 ToVec4(const Color& c) {
    return Vec4(c.r, c.g, c.b, c.a);
}

// Stand-ins for the HUD's sprite pictures until there are real ones: a base colour the image's
// colour tints, a caption some pictures carry, and whether the picture is a round badge.
struct SpriteLook {
    Vec3 base = Vec3(1);
    const char* caption = nullptr;
    bool round = false;
};

SpriteLook LookOfSprite(const std::string& sprite) {
    static const std::map<std::string, SpriteLook> looks{
        {"level_bar", {Vec3(0.13f, 0.17f, 0.32f)}},
        {"coin_panel", {Vec3(0.13f, 0.17f, 0.32f)}},
        {"button_start", {Vec3(0.2f, 0.75f, 0.3f), "PLAY"}},
        {"button_restart", {Vec3(0.95f, 0.55f, 0.15f), "RETRY"}},
        {"button_next", {Vec3(0.2f, 0.75f, 0.3f), "NEXT"}},
        {"button_fight", {Vec3(0.9f, 0.22f, 0.2f), "FIGHT!"}},
        {"button_small", {Vec3(0.2f, 0.24f, 0.38f)}},
        {"button_debug", {Vec3(0.3f, 0.32f, 0.4f)}},
        {"debug_panel", {Vec3(0.1f, 0.1f, 0.14f)}},
        {"hint_drag", {Vec3(0.1f, 0.1f, 0.14f), "DRAG TO STEER"}},
        {"hand", {Vec3(1, 0.9f, 0.8f), nullptr, true}},
        {"icon_fight", {Vec3(0.95f, 0.45f, 0.15f), nullptr, true}},
        {"icon_shoot", {Vec3(0.25f, 0.7f, 0.95f), nullptr, true}},
        {"bar_back", {Vec3(1)}},
    };
    const auto it = looks.find(sprite);
    return it == looks.end() ? SpriteLook{} : it->second;
}

}  // namespace

struct Renderer::Impl {
    GLuint hudProgram = 0;
    GLint uAtlas = -1, uTransform = -1;
    WorldRenderer worldRenderer;
    GLuint hudVao = 0, hudVbo = 0, atlas = 0;
    bool font = false;
    std::array<stbtt_bakedchar, kGlyphCount> glyphs{};
    float ascent = 0, descent = 0;  // baked pixels; descent below the baseline is negative
    int drawCalls = 0;
    int instances = 0;
    std::string overlay;
    const FloatingStick* stick = nullptr;
    WorldFrame world;
    std::vector<HudVertex> hud;

    ~Impl() {
        glDeleteVertexArrays(1, &hudVao);
        glDeleteBuffers(1, &hudVbo);
        glDeleteTextures(1, &atlas);
        glDeleteProgram(hudProgram);
    }

    void LoadFont() {
        std::ifstream in(kFontPath, std::ios::binary);
        const std::vector<unsigned char> ttf{std::istreambuf_iterator<char>(in),
                                             std::istreambuf_iterator<char>()};
        if (ttf.empty())
            return;
        std::vector<unsigned char> bitmap(static_cast<size_t>(kAtlasSize) * kAtlasSize);
        if (stbtt_BakeFontBitmap(ttf.data(), 0, kBakedPixels, bitmap.data(), kAtlasSize, kAtlasSize,
                                 kFirstGlyph, kGlyphCount, glyphs.data()) <= 0)
            return;
        stbtt_fontinfo info;
        if (!stbtt_InitFont(&info, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0)))
            return;
        int a = 0, d = 0, gap = 0;
        stbtt_GetFontVMetrics(&info, &a, &d, &gap);
        const float scale = stbtt_ScaleForPixelHeight(&info, kBakedPixels);
        ascent = static_cast<float>(a) * scale;
        descent = static_cast<float>(d) * scale;
        glGenTextures(1, &atlas);
        glBindTexture(GL_TEXTURE_2D, atlas);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kAtlasSize, kAtlasSize, 0, GL_RED, GL_UNSIGNED_BYTE,
                     bitmap.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        font = true;
    }

    // ---- world ------------------------------------------------------------------------------

    void DrawWorld(Engine& engine, int width, int height) {
        world = WorldFrame{};
        Camera* camera = Camera::main();
        if (!camera || !camera->isActiveAndEnabled())
            return;
        const float aspect = static_cast<float>(width) / static_cast<float>(std::max(height, 1));
        const ArtCatalog& art = engine.templates.art();
        CollectWorld(engine.scene, art, *camera, aspect, static_cast<float>(engine.time.clock),
                     world);
        instances = static_cast<int>(world.instances.size());
        const Mat4 viewProjection = world.projection * world.view;
        drawCalls += worldRenderer.Draw(world, art, width, height);

        // Bars and labels over the figures: hidden behind walls, never hiding one another's
        // figures (no depth writes), far ones first.
        hud.clear();
        for (const WorldPanel& panel : world.panels)
            Items(Plane::OfPanel(panel), panel.items);
        FlushHud(viewProjection, true);
        glDepthMask(GL_TRUE);
    }

    // ---- HUD --------------------------------------------------------------------------------

    void Rect(const Plane& plane, Vec2 lo, Vec2 hi, Vec2 uvLo, Vec2 uvHi, const Vec4& c) {
        const HudVertex v00{plane.At(lo), uvLo, c};
        const HudVertex v10{plane.At(Vec2(hi.x, lo.y)), Vec2(uvHi.x, uvLo.y), c};
        const HudVertex v11{plane.At(hi), uvHi, c};
        const HudVertex v01{plane.At(Vec2(lo.x, hi.y)), Vec2(uvLo.x, uvHi.y), c};
        hud.insert(hud.end(), {v00, v10, v11, v00, v11, v01});
    }

    void FlatRect(const Plane& plane, Vec2 lo, Vec2 hi, const Vec4& c) {
        Rect(plane, lo, hi, Vec2(-1), Vec2(-1), c);
    }

    // A ring between two radii (inner 0: a disc), as flat triangles.
    void Ring(const Plane& plane, Vec2 centre, float inner, float outer, const Vec4& c) {
        constexpr int kSegments = 48;
        const Vec2 flat(-1);
        for (int i = 0; i < kSegments; ++i) {
            const float a0 = 2 * glm::pi<float>() * static_cast<float>(i) / kSegments;
            const float a1 = 2 * glm::pi<float>() * static_cast<float>(i + 1) / kSegments;
            const Vec2 d0(std::cos(a0), std::sin(a0)), d1(std::cos(a1), std::sin(a1));
            const HudVertex o0{plane.At(centre + d0 * outer), flat, c};
            const HudVertex o1{plane.At(centre + d1 * outer), flat, c};
            const HudVertex i0{plane.At(centre + d0 * inner), flat, c};
            const HudVertex i1{plane.At(centre + d1 * inner), flat, c};
            if (inner > 0)
                hud.insert(hud.end(), {i0, o0, o1, i0, o1, i1});
            else
                hud.insert(hud.end(), {i0, o0, o1});
        }
    }

    // The floating stick where it is held, see-through so the park shows beneath it.
    void Stick(const Plane& pixels) {
        if (!stick || !stick->held())
            return;
        const float r = stick->radius();
        Ring(pixels, stick->base(), 0, r, Vec4(0.1f, 0.1f, 0.15f, 0.25f));
        Ring(pixels, stick->base(), r * 0.92f, r, Vec4(1, 1, 1, 0.55f));
        Ring(pixels, stick->knob(), 0, r * 0.42f, Vec4(1, 1, 1, 0.6f));
    }

    static Plane PixelPlane(int width, int height) {
        HudCanvas pixels;
        pixels.size = Vec2(static_cast<float>(width), static_cast<float>(height));
        pixels.centre = pixels.size * 0.5f;
        return Plane::OfCanvas(pixels);
    }

    void ImageRect(const Plane& plane, const HudItem& item) {
        const Image& image = *item.image;
        const SpriteLook look = LookOfSprite(image.sprite);
        const Vec4 c(look.base * Vec3(ToVec4(image.color)), image.color.a);
        const Vec2 lo = item.centre - item.size * 0.5f, hi = item.centre + item.size * 0.5f;
        const float fill = math::Clamp01(image.fillAmount);
        if (look.round) {
            const float r = std::min(item.size.x, item.size.y) * 0.5f;
            Ring(plane, item.centre, 0, r, Vec4(Vec3(c) * 0.55f, c.w));
            Ring(plane, item.centre, 0, r * 0.82f, c);
        } else {
            // A darker border keeps flat rectangles apart from each other.
            const float border = math::Clamp(std::min(item.size.x, item.size.y) * 0.06f, 2, 8);
            FlatRect(plane, lo, hi, Vec4(Vec3(c) * 0.55f, c.w));
            const Vec2 innerLo = lo + Vec2(border), innerHi = hi - Vec2(border);
            if (fill > 0 && innerHi.x > innerLo.x && innerHi.y > innerLo.y) {
                const float right = innerLo.x + (innerHi.x - innerLo.x) * fill;
                FlatRect(plane, innerLo, Vec2(right, innerHi.y), c);
                // A lighter top half: the picture reads as a raised button or panel.
                const float mid = (innerLo.y + innerHi.y) * 0.5f;
                FlatRect(plane, Vec2(innerLo.x, mid), Vec2(right, innerHi.y),
                         Vec4(1, 1, 1, 0.12f * c.w));
            }
        }
        if (look.caption)
            Label(plane, look.caption, item.centre, item.size * Vec2(0.85f, 0.6f));
    }

    // The idle joystick at rest where the HUD puts it, its knob pushed by the axes it holds;
    // the window's floating stick takes its place while a finger holds it.
    void RestingStick(const HudCanvas& canvas, const HudItem& item, const Plane& pixels,
                      const Vec2& screen) {
        if (!item.joystick || (stick && stick->held()))
            return;
        const Vec2 centre = (canvas.CanvasToNdc(item.centre) + Vec2(1)) * 0.5f * screen;
        const float r = FloatingStick::kRadius * std::min(screen.x, screen.y);
        Vec2 axes(item.joystick->Horizontal(), item.joystick->Vertical());
        if (glm::length(axes) > 1)
            axes = glm::normalize(axes);
        Ring(pixels, centre, 0, r, Vec4(0.1f, 0.1f, 0.15f, 0.3f));
        Ring(pixels, centre, r * 0.9f, r, Vec4(1, 1, 1, 0.7f));
        Ring(pixels, centre + axes * r * 0.6f, 0, r * 0.42f, Vec4(1, 1, 1, 0.75f));
    }

    // Printable ASCII is baked; any other character shows as '?'.
    static std::string Printable(const std::string& utf8) {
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

    float LineWidth(const std::string& line) const {
        float w = 0;
        for (const char ch : line)
            w += glyphs[static_cast<size_t>(ch - kFirstGlyph)].xadvance;
        return w;
    }

    // Text centred on a box (or, with leftAligned, from its left edge), as large as the
    // box's height allows and shrunk to its width.
    void Label(const Plane& plane, const std::string& utf8, Vec2 centre, Vec2 size,
               bool leftAligned = false) {
        const std::string text = Printable(utf8);
        if (text.empty() || !font)
            return;
        std::vector<std::string> lines;
        for (size_t at = 0;;) {
            const size_t nl = text.find('\n', at);
            lines.push_back(text.substr(at, nl == std::string::npos ? nl : nl - at));
            if (nl == std::string::npos)
                break;
            at = nl + 1;
        }
        float widest = 0;
        for (const auto& l : lines)
            widest = std::max(widest, LineWidth(l));
        const float lineHeight = ascent - descent;
        const auto count = static_cast<float>(lines.size());
        float scale = size.y * 0.75f / (lineHeight * count);
        if (widest * scale > size.x * 0.95f)
            scale = size.x * 0.95f / widest;
        const float top = centre.y + lineHeight * scale * count * 0.5f;
        // White on a dark outline, so labels read on light and dark rectangles alike.
        const float o = lineHeight * scale * 0.04f;
        const std::array<Vec2, 5> offsets{Vec2(-o, -o), Vec2(o, -o), Vec2(-o, o), Vec2(o, o),
                                          Vec2(0)};
        for (size_t pass = 0; pass < offsets.size(); ++pass) {
            const Vec4 color = pass + 1 < offsets.size() ? Vec4(0.1f, 0.1f, 0.15f, 0.8f) : Vec4(1);
            const Vec2 offset = offsets[pass];
            for (size_t i = 0; i < lines.size(); ++i) {
                const float width = LineWidth(lines[i]) * scale;
                const float left = leftAligned ? centre.x - size.x * 0.5f : centre.x - width * 0.5f;
                const float baseline = top - (ascent + lineHeight * static_cast<float>(i)) * scale;
                float x = 0, y = 0;
                for (const char ch : lines[i]) {
                    stbtt_aligned_quad q;
                    stbtt_GetBakedQuad(glyphs.data(), kAtlasSize, kAtlasSize, ch - kFirstGlyph, &x,
                                       &y, &q, 1);
                    // Baked quads grow downwards from the baseline; canvas units grow upwards.
                    const Vec2 lo(left + q.x0 * scale, baseline - q.y1 * scale);
                    const Vec2 hi(left + q.x1 * scale, baseline - q.y0 * scale);
                    Rect(plane, lo + offset, hi + offset, Vec2(q.s0, q.t1), Vec2(q.s1, q.t0),
                         color);
                }
            }
        }
    }

    void Items(const Plane& plane, const std::vector<HudItem>& items) {
        for (const HudItem& item : items) {
            if (item.image)
                ImageRect(plane, item);
            if (item.text)
                Label(plane, item.text->text(), item.centre, item.size);
        }
    }

    void FlushHud(const Mat4& transform, bool depthTest) {
        if (hud.empty())
            return;
        if (depthTest)
            glEnable(GL_DEPTH_TEST);
        else
            glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(hudProgram);
        glUniformMatrix4fv(uTransform, 1, GL_FALSE, glm::value_ptr(transform));
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, atlas);
        glUniform1i(uAtlas, 0);
        glBindVertexArray(hudVao);
        glBindBuffer(GL_ARRAY_BUFFER, hudVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(hud.size() * sizeof(HudVertex)),
                     hud.data(), GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(hud.size()));
        ++drawCalls;
        glBindVertexArray(0);
        glDepthMask(GL_TRUE);
        hud.clear();
    }

    void DrawHud(Engine& engine, int width, int height) {
        hud.clear();
        // In pixels, as the stick measures itself, so it stays round on a stretched canvas.
        const Plane plane = PixelPlane(width, height);
        const Vec2 screen(static_cast<float>(width), static_cast<float>(height));
        for (const HudCanvas& canvas : CollectHud(engine.scene)) {
            Items(Plane::OfCanvas(canvas), canvas.items);
            for (const HudItem& item : canvas.items)
                RestingStick(canvas, item, plane, screen);
        }
        Stick(plane);
        if (!overlay.empty()) {
            // On a dark backing, in the top-left corner.
            const float lineHeight = std::max(18.0f, static_cast<float>(height) / 48);
            const auto lines =
                static_cast<float>(std::count(overlay.begin(), overlay.end(), '\n') + 1);
            const Vec2 size(lineHeight * 14, lineHeight * lines);
            const Vec2 lo(4, screen.y - 4 - size.y);
            FlatRect(plane, lo, lo + size, Vec4(0, 0, 0, 0.55f));
            Label(plane, overlay, lo + size * 0.5f + Vec2(lineHeight * 0.2f, 0), size, true);
        }
        // A save that failed or a file set aside: one short line near the bottom edge, for a few
        // seconds, over nothing the player needs to see.
        if (const std::string notice = engine.notices.Showing(engine.time.frame); !notice.empty()) {
            const float lineHeight = std::max(18.0f, static_cast<float>(height) / 40);
            const Vec2 size(screen.x * 0.9f, lineHeight * 1.3f);
            // Clear of the debug panel's folded bar in the corner below.
            const Vec2 lo((screen.x - size.x) * 0.5f, std::max(36.0f, lineHeight * 1.6f));
            FlatRect(plane, lo, lo + size, Vec4(0.35f, 0.05f, 0.05f, 0.7f));
            Label(plane, notice, lo + size * 0.5f, Vec2(size.x, lineHeight), false);
        }
        FlushHud(Mat4(1), false);
    }
};

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
Renderer::~Renderer() = default;

bool Renderer::Init(std::string& error) {
    Impl& r = *impl_;
    if (!r.worldRenderer.Init(error))
        return false;
    r.hudProgram = Link(kHudVertex, kHudFragment, error);
    if (!r.hudProgram)
        return false;
    r.uAtlas = glGetUniformLocation(r.hudProgram, "uAtlas");
    r.uTransform = glGetUniformLocation(r.hudProgram, "uTransform");

    glGenVertexArrays(1, &r.hudVao);
    glGenBuffers(1, &r.hudVbo);
    glBindVertexArray(r.hudVao);
    glBindBuffer(GL_ARRAY_BUFFER, r.hudVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(HudVertex),
                          reinterpret_cast<const void*>(offsetof(HudVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(HudVertex),
                          reinterpret_cast<const void*>(offsetof(HudVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(HudVertex),
                          reinterpret_cast<const void*>(offsetof(HudVertex, color)));
    glBindVertexArray(0);

    r.LoadFont();
    if (const GLenum e = glGetError(); e != GL_NO_ERROR) {
        error = "GL error " + std::to_string(e) + " while building the renderer";
        return false;
    }
    return true;
}

void Renderer::Draw(Engine& engine, int width, int height) {
    Impl& r = *impl_;
    r.drawCalls = 0;
    r.instances = 0;
    glViewport(0, 0, width, height);
    glDisable(GL_CULL_FACE);
    glClearColor(0.55f, 0.75f, 0.92f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    r.DrawWorld(engine, width, height);
    r.DrawHud(engine, width, height);
}

void Renderer::SetOverlay(std::string text) {
    impl_->overlay = std::move(text);
}

void Renderer::SetStick(const FloatingStick* stick) {
    impl_->stick = stick;
}

int Renderer::drawCalls() const {
    return impl_->drawCalls;
}

int Renderer::instances() const {
    return impl_->instances;
}

bool Renderer::hasFont() const {
    return impl_->font;
}

}  // namespace cf
