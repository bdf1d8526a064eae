#include "platform/gles/Renderer.h"

#include <GLES3/gl3.h>
#include <stb_truetype.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <iterator>
#include <map>
#include <tuple>
#include <vector>

#include "platform/Camera.h"
#include "platform/CameraShaker.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/Math3D.h"
#include "platform/MeshRenderer.h"
#include "platform/SkinnedMeshRenderer.h"
#include "platform/SpriteRenderer.h"
#include "platform/Text.h"
#include "platform/gles/HudLayout.h"

namespace cf {

namespace {

constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr float kBakedPixels = 64;
constexpr int kAtlasSize = 1024;
constexpr int kFirstGlyph = 32, kGlyphCount = 95;
constexpr float kPi = 3.14159265358979f;

// ---- meshes ---------------------------------------------------------------------------------

enum MeshId { kBox, kSphere, kCapsule, kCylinder, kPlane, kQuad, kMeshCount };

struct Vertex {
    Vec3 position;
    Vec3 normal;
};

struct MeshData {
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;

    void Quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        indices.insert(indices.end(), {a, b, c, a, c, d});
    }
};

// Unit sizes: box 1, sphere diameter 1, capsule and cylinder diameter 1 and height 2 along y,
// plane 1 x 1 facing +y, quad 1 x 1 facing -z (towards a camera looking along +z).
MeshData BoxMesh() {
    MeshData m;
    const std::array<Vec3, 6> normals{Vec3(1, 0, 0),  Vec3(-1, 0, 0), Vec3(0, 1, 0),
                                      Vec3(0, -1, 0), Vec3(0, 0, 1),  Vec3(0, 0, -1)};
    for (const Vec3& n : normals) {
        const Vec3 u = std::fabs(n.y) > 0.5f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
        const Vec3 v = glm::cross(n, u);
        const auto base = static_cast<std::uint32_t>(m.vertices.size());
        for (const Vec2 c : {Vec2(-1, -1), Vec2(1, -1), Vec2(1, 1), Vec2(-1, 1)})
            m.vertices.push_back({(n + u * c.x + v * c.y) * 0.5f, n});
        m.Quad(base, base + 1, base + 2, base + 3);
    }
    return m;
}

// Latitude rings from the top pole down; each ring's height is shifted by lift(ring), so a
// capsule is a sphere split at its equator.
template <class Lift>
MeshData RoundMesh(int stacks, int slices, Lift lift, bool splitEquator) {
    MeshData m;
    std::vector<std::pair<int, float>> rings;  // ring index on the sphere, height shift
    for (int j = 0; j <= stacks; ++j) {
        rings.push_back({j, lift(j)});
        if (splitEquator && j == stacks / 2)
            rings.push_back({j, lift(j + 1)});
    }
    const int perRing = slices + 1;
    for (const auto& [j, shift] : rings) {
        const float phi = kPi * static_cast<float>(j) / static_cast<float>(stacks);
        for (int i = 0; i <= slices; ++i) {
            const float th = 2 * kPi * static_cast<float>(i) / static_cast<float>(slices);
            const Vec3 n(std::sin(phi) * std::cos(th), std::cos(phi), std::sin(phi) * std::sin(th));
            m.vertices.push_back({n * 0.5f + Vec3(0, shift, 0), n});
        }
    }
    for (size_t r = 0; r + 1 < rings.size(); ++r)
        for (int i = 0; i < slices; ++i) {
            const auto a = static_cast<std::uint32_t>(r * perRing + i);
            const auto b = static_cast<std::uint32_t>((r + 1) * perRing + i);
            m.Quad(a, a + 1, b + 1, b);
        }
    return m;
}

MeshData CylinderMesh(int slices) {
    MeshData m;
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i <= slices; ++i) {
            const float th = 2 * kPi * static_cast<float>(i) / static_cast<float>(slices);
            const Vec3 n(std::cos(th), 0, std::sin(th));
            m.vertices.push_back({n * 0.5f + Vec3(0, side ? -1 : 1, 0), n});
        }
    for (int i = 0; i < slices; ++i) {
        const auto a = static_cast<std::uint32_t>(i);
        const auto b = static_cast<std::uint32_t>(i + slices + 1);
        m.Quad(a, a + 1, b + 1, b);
    }
    for (const float y : {1.0f, -1.0f}) {
        const auto centre = static_cast<std::uint32_t>(m.vertices.size());
        m.vertices.push_back({Vec3(0, y, 0), Vec3(0, y, 0)});
        for (int i = 0; i <= slices; ++i) {
            const float th = 2 * kPi * static_cast<float>(i) / static_cast<float>(slices);
            m.vertices.push_back(
                {Vec3(std::cos(th) * 0.5f, y, std::sin(th) * 0.5f), Vec3(0, y, 0)});
        }
        for (int i = 0; i < slices; ++i) {
            const auto a = centre + 1 + static_cast<std::uint32_t>(i);
            m.indices.insert(m.indices.end(), {centre, a, a + 1});
        }
    }
    return m;
}

MeshData FlatMesh(const Vec3& u, const Vec3& v, const Vec3& normal) {
    MeshData m;
    for (const Vec2 c : {Vec2(-1, -1), Vec2(1, -1), Vec2(1, 1), Vec2(-1, 1)})
        m.vertices.push_back({(u * c.x + v * c.y) * 0.5f, normal});
    m.Quad(0, 1, 2, 3);
    return m;
}

MeshId MeshByName(const std::string& name, MeshId fallback) {
    static const std::map<std::string, MeshId> names{
        {"box", kBox},           {"cube", kBox},    {"sphere", kSphere}, {"capsule", kCapsule},
        {"cylinder", kCylinder}, {"plane", kPlane}, {"quad", kQuad}};
    const auto it = names.find(name);
    return it == names.end() ? fallback : it->second;
}

// ---- shaders --------------------------------------------------------------------------------

constexpr const char* kWorldVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uViewProjection;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
out vec3 vNormal;
void main() {
    vNormal = uNormalMatrix * aNormal;
    gl_Position = uViewProjection * uModel * vec4(aPosition, 1.0);
}
)";

constexpr const char* kWorldFragment = R"(#version 300 es
precision mediump float;
in vec3 vNormal;
uniform vec4 uColor;
uniform vec3 uLightDirection;
out vec4 fragColor;
void main() {
    float lambert = max(dot(normalize(vNormal), uLightDirection), 0.0);
    fragColor = vec4(uColor.rgb * (0.45 + 0.55 * lambert), uColor.a);
}
)";

constexpr const char* kHudVertex = R"(#version 300 es
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPosition, 0.0, 1.0);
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

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
};

struct HudVertex {
    Vec2 position;
    Vec2 uv;
    Vec4 color;
};

struct WorldDraw {
    MeshId mesh;
    Color color;
    Mat4 model;
    int order = 0;  // sprites: sorting order
};

Vec4 ToVec4(const Color& c) {
    return Vec4(c.r, c.g, c.b, c.a);
}

auto ColorKey(const Color& c) {
    return std::make_tuple(c.r, c.g, c.b, c.a);
}

}  // namespace

struct Renderer::Impl {
    GLuint worldProgram = 0, hudProgram = 0;
    GLint uViewProjection = -1, uModel = -1, uNormalMatrix = -1, uColor = -1, uLight = -1;
    GLint uAtlas = -1;
    std::array<GpuMesh, kMeshCount> meshes{};
    GLuint hudVao = 0, hudVbo = 0, atlas = 0;
    bool font = false;
    std::array<stbtt_bakedchar, kGlyphCount> glyphs{};
    float ascent = 0, descent = 0;  // baked pixels; descent below the baseline is negative
    int drawCalls = 0;
    std::vector<HudVertex> hud;

    ~Impl() {
        for (GpuMesh& m : meshes) {
            glDeleteVertexArrays(1, &m.vao);
            glDeleteBuffers(1, &m.vbo);
            glDeleteBuffers(1, &m.ibo);
        }
        glDeleteVertexArrays(1, &hudVao);
        glDeleteBuffers(1, &hudVbo);
        glDeleteTextures(1, &atlas);
        glDeleteProgram(worldProgram);
        glDeleteProgram(hudProgram);
    }

    void Upload(MeshId id, const MeshData& data) {
        GpuMesh& m = meshes[id];
        glGenVertexArrays(1, &m.vao);
        glGenBuffers(1, &m.vbo);
        glGenBuffers(1, &m.ibo);
        glBindVertexArray(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(data.vertices.size() * sizeof(Vertex)),
                     data.vertices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t)),
                     data.indices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<const void*>(offsetof(Vertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<const void*>(offsetof(Vertex, normal)));
        glBindVertexArray(0);
        m.count = static_cast<GLsizei>(data.indices.size());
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

    static Mat4 ModelMatrix(const Transform& t) {
        return glm::translate(Mat4(1), t.position()) * glm::mat4_cast(t.rotation()) *
               glm::scale(Mat4(1), t.lossyScale());
    }

    static void Collect(const Scene& scene, std::vector<WorldDraw>& opaque,
                        std::vector<WorldDraw>& blended) {
        for (const auto& owned : scene.objects()) {
            const GameObject& o = *owned;
            if (!o.activeInHierarchy() || o.destroyRequested())
                continue;
            const Vec3 s = o.transform().lossyScale();
            if (s.x == 0 || s.y == 0 || s.z == 0)
                continue;
            auto add = [&](MeshId mesh, const Color& c, int order, bool sprite) {
                WorldDraw d{mesh, c, ModelMatrix(o.transform()), order};
                (sprite || c.a < 1 ? blended : opaque).push_back(d);
            };
            if (auto* r = o.GetComponent<MeshRenderer>(); r && r->enabled())
                add(MeshByName(r->mesh, kBox), r->material() ? r->material()->color : Color{}, 0,
                    false);
            if (auto* r = o.GetComponent<SkinnedMeshRenderer>(); r && r->enabled())
                add(MeshByName(r->mesh, kCapsule), r->material.color, 0, false);
            if (auto* r = o.GetComponent<SpriteRenderer>(); r && r->enabled())
                add(kQuad, r->color, r->sortingOrder, true);
        }
        // Grouped by mesh and colour, so consecutive draws share their state.
        std::stable_sort(opaque.begin(), opaque.end(), [](const WorldDraw& a, const WorldDraw& b) {
            if (a.mesh != b.mesh)
                return a.mesh < b.mesh;
            return ColorKey(a.color) < ColorKey(b.color);
        });
        std::stable_sort(blended.begin(), blended.end(),
                         [](const WorldDraw& a, const WorldDraw& b) { return a.order < b.order; });
    }

    // The camera's pose as rendered: its own pose with the shaker's offsets on top.
    static Mat4 ViewMatrix(const Camera& camera) {
        const Transform& t = camera.transform();
        Vec3 position = t.position();
        Quat rotation = t.rotation();
        if (auto* shaker = camera.gameObject().GetComponent<CameraShaker>();
            shaker && shaker->enabled()) {
            const Quat parent = t.parent() ? t.parent()->rotation() : Quat(1, 0, 0, 0);
            position += parent * shaker->positionOffset();
            rotation = parent * math::Euler(t.localEulerAngles() + shaker->rotationOffset());
        }
        // Camera space has +z forward; GL's eye space looks down -z, hence the flip.
        return glm::scale(Mat4(1), Vec3(1, 1, -1)) * glm::mat4_cast(glm::inverse(rotation)) *
               glm::translate(Mat4(1), -position);
    }

    void DrawList(const std::vector<WorldDraw>& list) {
        int boundMesh = -1;
        Color boundColor{-1, -1, -1, -1};
        for (const WorldDraw& d : list) {
            if (d.mesh != boundMesh) {
                glBindVertexArray(meshes[d.mesh].vao);
                boundMesh = d.mesh;
            }
            if (!(d.color == boundColor)) {
                glUniform4fv(uColor, 1, glm::value_ptr(ToVec4(d.color)));
                boundColor = d.color;
            }
            const glm::mat3 normal = glm::inverseTranspose(glm::mat3(d.model));
            glUniformMatrix4fv(uModel, 1, GL_FALSE, glm::value_ptr(d.model));
            glUniformMatrix3fv(uNormalMatrix, 1, GL_FALSE, glm::value_ptr(normal));
            glDrawElements(GL_TRIANGLES, meshes[d.mesh].count, GL_UNSIGNED_INT, nullptr);
            ++drawCalls;
        }
    }

    void DrawWorld(Engine& engine, int width, int height) {
        Camera* camera = Camera::main();
        if (!camera || !camera->isActiveAndEnabled())
            return;
        std::vector<WorldDraw> opaque, blended;
        Collect(engine.scene, opaque, blended);
        const float aspect = static_cast<float>(width) / static_cast<float>(std::max(height, 1));
        const Mat4 projection = glm::perspective(camera->fieldOfView * math::kDeg2Rad, aspect,
                                                 camera->nearClipPlane, camera->farClipPlane);
        const Mat4 viewProjection = projection * ViewMatrix(*camera);
        glUseProgram(worldProgram);
        glUniformMatrix4fv(uViewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
        // Light from above, a little to the right and from behind the camera.
        const Vec3 light = glm::normalize(Vec3(0.35f, 1.0f, -0.45f));
        glUniform3fv(uLight, 1, glm::value_ptr(light));
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        DrawList(opaque);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        DrawList(blended);
        glDepthMask(GL_TRUE);
        glBindVertexArray(0);
    }

    // ---- HUD --------------------------------------------------------------------------------

    void Rect(const HudCanvas& canvas, Vec2 lo, Vec2 hi, Vec2 uvLo, Vec2 uvHi, const Vec4& c) {
        const Vec2 a = canvas.CanvasToNdc(lo), b = canvas.CanvasToNdc(hi);
        const HudVertex v00{a, uvLo, c}, v10{Vec2(b.x, a.y), Vec2(uvHi.x, uvLo.y), c};
        const HudVertex v11{b, uvHi, c}, v01{Vec2(a.x, b.y), Vec2(uvLo.x, uvHi.y), c};
        hud.insert(hud.end(), {v00, v10, v11, v00, v11, v01});
    }

    void FlatRect(const HudCanvas& canvas, Vec2 lo, Vec2 hi, const Vec4& c) {
        Rect(canvas, lo, hi, Vec2(-1), Vec2(-1), c);
    }

    void ImageRect(const HudCanvas& canvas, const HudItem& item) {
        const Image& image = *item.image;
        const Vec4 c = ToVec4(image.color);
        const Vec2 lo = item.centre - item.size * 0.5f, hi = item.centre + item.size * 0.5f;
        // Sprites come later; a darker border keeps flat rectangles apart from each other.
        const float border = math::Clamp(std::min(item.size.x, item.size.y) * 0.06f, 2, 8);
        FlatRect(canvas, lo, hi, Vec4(Vec3(c) * 0.55f, c.w));
        const Vec2 innerLo = lo + Vec2(border), innerHi = hi - Vec2(border);
        const float fill = math::Clamp01(image.fillAmount);
        if (fill <= 0 || innerHi.x <= innerLo.x || innerHi.y <= innerLo.y)
            return;
        FlatRect(canvas, innerLo, Vec2(innerLo.x + (innerHi.x - innerLo.x) * fill, innerHi.y), c);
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

    void Label(const HudCanvas& canvas, const HudItem& item) {
        const std::string text = Printable(item.text->text());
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
        // As large as the rectangle's height allows, shrunk to fit its width.
        float scale = item.size.y * 0.75f / (lineHeight * count);
        if (widest * scale > item.size.x * 0.95f)
            scale = item.size.x * 0.95f / widest;
        const float top = item.centre.y + lineHeight * scale * count * 0.5f;
        // White on a dark outline, so labels read on light and dark rectangles alike.
        const float o = lineHeight * scale * 0.04f;
        const std::array<Vec2, 5> offsets{Vec2(-o, -o), Vec2(o, -o), Vec2(-o, o), Vec2(o, o),
                                          Vec2(0)};
        for (size_t pass = 0; pass < offsets.size(); ++pass) {
            const Vec4 color = pass + 1 < offsets.size() ? Vec4(0.1f, 0.1f, 0.15f, 0.8f) : Vec4(1);
            const Vec2 offset = offsets[pass];
            for (size_t i = 0; i < lines.size(); ++i) {
                const float left = item.centre.x - LineWidth(lines[i]) * scale * 0.5f;
                const float baseline = top - (ascent + lineHeight * static_cast<float>(i)) * scale;
                float x = 0, y = 0;
                for (const char ch : lines[i]) {
                    stbtt_aligned_quad q;
                    stbtt_GetBakedQuad(glyphs.data(), kAtlasSize, kAtlasSize, ch - kFirstGlyph, &x,
                                       &y, &q, 1);
                    // Baked quads grow downwards from the baseline; canvas units grow upwards.
                    const Vec2 lo(left + q.x0 * scale, baseline - q.y1 * scale);
                    const Vec2 hi(left + q.x1 * scale, baseline - q.y0 * scale);
                    Rect(canvas, lo + offset, hi + offset, Vec2(q.s0, q.t1), Vec2(q.s1, q.t0),
                         color);
                }
            }
        }
    }

    void DrawHud(Engine& engine) {
        hud.clear();
        for (const HudCanvas& canvas : CollectHud(engine.scene))
            for (const HudItem& item : canvas.items) {
                if (item.image)
                    ImageRect(canvas, item);
                if (item.text)
                    Label(canvas, item);
            }
        if (hud.empty())
            return;
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(hudProgram);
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
    }
};

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
Renderer::~Renderer() = default;

bool Renderer::Init(std::string& error) {
    Impl& r = *impl_;
    r.worldProgram = Link(kWorldVertex, kWorldFragment, error);
    r.hudProgram = r.worldProgram ? Link(kHudVertex, kHudFragment, error) : 0;
    if (!r.worldProgram || !r.hudProgram)
        return false;
    r.uViewProjection = glGetUniformLocation(r.worldProgram, "uViewProjection");
    r.uModel = glGetUniformLocation(r.worldProgram, "uModel");
    r.uNormalMatrix = glGetUniformLocation(r.worldProgram, "uNormalMatrix");
    r.uColor = glGetUniformLocation(r.worldProgram, "uColor");
    r.uLight = glGetUniformLocation(r.worldProgram, "uLightDirection");
    r.uAtlas = glGetUniformLocation(r.hudProgram, "uAtlas");

    r.Upload(kBox, BoxMesh());
    r.Upload(kSphere, RoundMesh(
                          16, 24, [](int) { return 0.0f; }, false));
    r.Upload(kCapsule, RoundMesh(
                           16, 24, [](int j) { return j <= 8 ? 0.5f : -0.5f; }, true));
    r.Upload(kCylinder, CylinderMesh(24));
    r.Upload(kPlane, FlatMesh(Vec3(1, 0, 0), Vec3(0, 0, 1), Vec3(0, 1, 0)));
    r.Upload(kQuad, FlatMesh(Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, -1)));

    glGenVertexArrays(1, &r.hudVao);
    glGenBuffers(1, &r.hudVbo);
    glBindVertexArray(r.hudVao);
    glBindBuffer(GL_ARRAY_BUFFER, r.hudVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(HudVertex),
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
    glViewport(0, 0, width, height);
    glDisable(GL_CULL_FACE);
    glClearColor(0.55f, 0.75f, 0.92f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    r.DrawWorld(engine, width, height);
    r.DrawHud(engine);
}

int Renderer::drawCalls() const {
    return impl_->drawCalls;
}

bool Renderer::hasFont() const {
    return impl_->font;
}

}  // namespace cf
