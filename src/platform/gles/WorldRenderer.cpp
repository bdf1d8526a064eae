/*
 * Draws a collected WorldFrame with instancing in four steps: a depth pass from the sun into a
 * shadow map, the lit opaque batches, the sky behind them, and the blended batches. Draw first
 * uploads the frame's bone matrices to a texture and its instances to one buffer, which the shadow
 * and lit passes share. Models go to GL when a batch first needs them and stay there until the
 * renderer is destroyed. The passes hand GL state on to each other, so their order matters.
 */
#include "platform/gles/WorldRenderer.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <glm/gtc/matrix_access.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <map>
#include <vector>

#include "platform/ArtCatalog.h"
#include "platform/Model.h"
#include "platform/gles/GlProgram.h"
#include "platform/gles/WorldScene.h"

namespace cf {

namespace {

// The vertex shader's Texel has the same 1024 written into it, so the two must change together.
// Matrices may run over a row's end: matrix 341 starts at texel 1023, the last of row 0, and goes
// on with the first two of row 1.
constexpr int kBoneTextureWidth = 1024;  // texels a row; three make one matrix
constexpr int kShadowSize = 1024;

// Attribute locations shared by the lit and the depth programs.
enum : GLuint {
    // These numbers repeat the layout locations in kVertexBody and must match them.
    kPosition = 0,
    kNormal = 1,
    // The shader reads the slot by thresholds: 0 leaves the vertex colour as it is, 1 multiplies
    // it by the instance's first colour, 2 by its second.
    kColor = 2,  // rgb, and the tint slot in a
    kJoints = 3,
    kWeights = 4,
    kModel = 5,  // four columns, 5 to 8
    // Its alpha is the opacity of the whole instance, whichever colour tints the vertex.
    kColor0 = 9,
    kColor1 = 10,
    // Index of the instance's first matrix in the bone texture, to which a vertex's joints are
    // added; a negative value skips skinning.
    kFirstBone = 11,
};

// Everything skinned and placed the same way in both passes; DEPTH leaves out what only the
// lit pass needs.
constexpr const char* kVertexBody = R"(
precision highp float;
precision highp int;
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aJoints;
layout(location = 4) in vec4 aWeights;
layout(location = 5) in mat4 aModel;
layout(location = 9) in vec4 aColor0;
layout(location = 10) in vec4 aColor1;
layout(location = 11) in float aFirstBone;
uniform mat4 uViewProjection;
uniform highp sampler2D uBones;
#ifndef DEPTH
uniform mat4 uLight;
out vec3 vNormal;
out vec4 vColor;
out vec3 vWorld;
out vec4 vShadow;
#endif
vec4 Texel(int i) {
    return texelFetch(uBones, ivec2(i % 1024, i / 1024), 0);
}
// A skinning matrix is three texels: the rows of its upper 3 x 4.
mat4 Bone(int b) {
    vec4 r0 = Texel(3 * b), r1 = Texel(3 * b + 1), r2 = Texel(3 * b + 2);
    return mat4(r0.x, r1.x, r2.x, 0.0, r0.y, r1.y, r2.y, 0.0, r0.z, r1.z, r2.z, 0.0,
                r0.w, r1.w, r2.w, 1.0);
}
void main() {
    // Skinned in the model's frame, then placed: matrix times vector only, as a phone's budget
    // (and a software renderer's) prefers.
    vec4 local = vec4(aPosition, 1.0);
    vec3 normal = aNormal;
    if (aFirstBone >= 0.0) {
        int first = int(aFirstBone + 0.5);
        mat4 b = Bone(first + int(aJoints.x));
        local = b * vec4(aPosition, 1.0) * aWeights.x;
        normal = mat3(b) * aNormal * aWeights.x;
        // The models made here bind each vertex to one joint; others may blend up to four.
        if (aWeights.y > 0.0) {
            b = Bone(first + int(aJoints.y));
            local += b * vec4(aPosition, 1.0) * aWeights.y;
            normal += mat3(b) * aNormal * aWeights.y;
            b = Bone(first + int(aJoints.z));
            local += b * vec4(aPosition, 1.0) * aWeights.z;
            normal += mat3(b) * aNormal * aWeights.z;
            b = Bone(first + int(aJoints.w));
            local += b * vec4(aPosition, 1.0) * aWeights.w;
            normal += mat3(b) * aNormal * aWeights.w;
        }
    }
    vec4 world = aModel * local;
    gl_Position = uViewProjection * world;
#ifndef DEPTH
    // A rotation and scale: the normal only needs each axis divided by its squared length.
    mat3 n = mat3(aModel);
    vec3 axes = vec3(dot(n[0], n[0]), dot(n[1], n[1]), dot(n[2], n[2]));
    vNormal = n * (normal / axes);
    vec3 tint = aColor.a < 0.5 ? vec3(1.0) : (aColor.a < 1.5 ? aColor0.rgb : aColor1.rgb);
    vColor = vec4(aColor.rgb * tint, aColor0.a);
    vWorld = world.xyz;
    vShadow = uLight * world;
#endif
}
)";

// Sun with a filtered shadow, ambient from the sky above and the ground below, fog to the
// horizon's colour with distance.
constexpr const char* kLitFragment = R"(#version 300 es
precision mediump float;
precision highp sampler2DShadow;
in vec3 vNormal;
in vec4 vColor;
in vec3 vWorld;
in vec4 vShadow;
uniform vec3 uSunDirection;
uniform vec3 uSun;
uniform vec3 uSky;
uniform vec3 uGround;
uniform vec3 uFog;
uniform vec2 uFogRange;
uniform vec3 uEye;
uniform sampler2DShadow uShadow;
out vec4 fragColor;
float Lit(float facing) {
    vec3 p = vShadow.xyz / vShadow.w * 0.5 + 0.5;
    if (p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0 || p.z > 1.0)
        return 1.0;
    float bias = 0.0012 + 0.004 * (1.0 - facing);
    // One look-up the hardware filters over 2 x 2 texels: a soft edge for a phone's budget.
    return texture(uShadow, vec3(p.xy, p.z - bias));
}
void main() {
    vec3 n = normalize(vNormal);
    float facing = max(dot(n, uSunDirection), 0.0);
    float sun = facing > 0.0 ? facing * Lit(facing) : 0.0;
    vec3 ambient = mix(uGround, uSky, n.y * 0.5 + 0.5);
    vec3 c = vColor.rgb * (ambient + uSun * sun);
    // Per pixel: the open country is one quad reaching to the horizon.
    float fog = clamp((distance(vWorld, uEye) - uFogRange.x) / (uFogRange.y - uFogRange.x),
                      0.0, 1.0);
    fragColor = vec4(mix(c, uFog, fog * fog), vColor.a);
}
)";

// Has no output, since the rasteriser writes the depth by itself.
constexpr const char* kDepthFragment = R"(#version 300 es
precision mediump float;
void main() {}
)";

// One triangle over the screen; each pixel's view direction picks the sky's colour.
constexpr const char* kSkyVertex = R"(#version 300 es
uniform mat4 uInverseViewProjection;
out vec3 vDirection;
void main() {
    vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID >> 1) * 4 - 1));
    vec4 far = uInverseViewProjection * vec4(p, 1.0, 1.0);
    vec4 near = uInverseViewProjection * vec4(p, -1.0, 1.0);
    vDirection = far.xyz / far.w - near.xyz / near.w;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Directions below the horizon are clamped to 0 and get the horizon's colour. The exponent below 1
// brings the zenith in early: at an upward part of 0.25 the mix is already about 0.47 zenith.
constexpr const char* kSkyFragment = R"(#version 300 es
precision mediump float;
in vec3 vDirection;
uniform vec3 uZenith;
uniform vec3 uHorizon;
out vec4 fragColor;
void main() {
    float up = max(normalize(vDirection).y, 0.0);
    fragColor = vec4(mix(uHorizon, uZenith, pow(up, 0.55)), 1.0);
}
)";

struct GpuVertex {
    Vec3 position;
    Vec3 normal;
    Vec4 color;
    // Sent as plain bytes, not normalised, so joint 3 reaches the shader as 3.0. They count from
    // the instance's first bone.
    std::array<std::uint8_t, 4> joints;
    Vec4 weights;
};

struct GpuModel {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
    std::shared_ptr<const Model> keep;  // so no other model can take its address
    // Where its instance attributes point in the instance buffer: a batch that starts there
    // again (the lit pass after the shadow's, a frame like the last) sets none of them.
    size_t instanceBase = SIZE_MAX;
};

// The square of ground the light's shadow covers, centred where the camera looks.
Mat4 LightMatrix(const WorldFrame& frame, const ArtCatalog::Light& light) {
    // The third row of the view matrix is the camera's backward axis in world space; negated, it
    // is where the camera looks.
    const Vec3 forward = -Vec3(frame.view[0][2], frame.view[1][2], frame.view[2][2]);
    Vec3 centre = frame.eye + forward * 20.0f;
    // Follows the view ray down to the ground at y = 0, at most 60 units far. From a height of 10
    // with forward.y at -0.5 that is 20 units; at -0.1 it would be 100 and is cut to 60. A level
    // or rising view never meets the ground ahead, or too far off, and keeps the point 20 units
    // ahead.
    if (forward.y < -0.05f)
        centre = frame.eye + forward * std::min(frame.eye.y / -forward.y, 60.0f);
    const float range = light.shadowRange;
    // Texel-sized steps, so the shadow's edges do not crawl as the camera follows the crowd.
    const float texel = 2 * range / kShadowSize;
    // With a range of 32 a texel is 64 / 1024 = 0.0625 units, and a coordinate of 5.04 snaps to
    // 5.0.
    centre = glm::floor(centre / texel) * texel;
    // lookAt needs an up vector that is not parallel to the view, so a light almost straight
    // overhead takes z instead of y.
    const Vec3 up = std::fabs(light.direction.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    // The direction points from the ground towards the sun: the light's eye stands 60 units that
    // way from the centre.
    const Mat4 view = glm::lookAt(centre + light.direction * 60.0f, centre, up);
    // Depth runs from 1 to 140 units from that eye, so casters up to 59 units before the centre
    // and receivers up to 80 behind it fit in.
    return glm::ortho(-range, range, -range, range, 1.0f, 140.0f) * view;
}

}  // namespace

struct WorldRenderer::Impl {
    GLuint lit = 0, depth = 0, sky = 0;
    // GL ignores a uniform set at location -1.
    GLint litViewProjection = -1, litBones = -1, litLight = -1, litSunDirection = -1, litSun = -1,
          litSky = -1, litGround = -1, litFog = -1, litFogRange = -1, litEye = -1, litShadow = -1;
    GLint depthViewProjection = -1, depthBones = -1;
    GLint skyInverse = -1, skyZenith = -1, skyHorizon = -1;
    GLuint instanceVbo = 0, skyVao = 0;
    GLuint bones = 0;
    // Rows the bone texture has storage for, which may be more than a frame fills; it never
    // shrinks.
    int boneRows = 0;
    GLuint shadowTexture = 0, shadowFbo = 0;
    // Upload hands out pointers to the entries, which a std::map keeps valid while others are
    // added.
    std::map<const Model*, GpuModel> models;
    std::vector<Vec4> boneTexels;
    int drawCalls = 0;

    // Needs the context still current. GL ignores the name 0 in these deletes, so this also works
    // after an Init that stopped half-way.
    ~Impl() {
        for (auto& [model, m] : models) {
            glDeleteVertexArrays(1, &m.vao);
            glDeleteBuffers(1, &m.vbo);
            glDeleteBuffers(1, &m.ibo);
        }
        glDeleteBuffers(1, &instanceVbo);
        glDeleteVertexArrays(1, &skyVao);
        glDeleteTextures(1, &bones);
        glDeleteTextures(1, &shadowTexture);
        glDeleteFramebuffers(1, &shadowFbo);
        glDeleteProgram(lit);
        glDeleteProgram(depth);
        glDeleteProgram(sky);
    }

    // Returns the model's GL objects, building them on first use. The catalogue is searched by
    // address for the shared pointer to hold; a model it does not contain gives null, and Batches
    // skips it.
    GpuModel* Upload(const Model* model, const ArtCatalog& art) {
        if (auto it = models.find(model); it != models.end())
            return &it->second;
        std::shared_ptr<const Model> keep;
        for (const auto& m : art.models())
            if (m.get() == model)
                keep = m;
        if (!keep)
            return nullptr;
        std::vector<GpuVertex> vertices;
        vertices.reserve(model->vertices.size());
        for (const Model::Vertex& v : model->vertices)
            vertices.push_back(
                GpuVertex{v.position, v.normal, Vec4(v.color, v.tint), v.joints, v.weights});
        // The entry is made only now, after the search succeeded, so a failed look-up leaves no
        // empty entry to be found next time.
        GpuModel& m = models[model];
        m.keep = std::move(keep);
        glGenVertexArrays(1, &m.vao);
        glGenBuffers(1, &m.vbo);
        glGenBuffers(1, &m.ibo);
        glBindVertexArray(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(GpuVertex)),
                     vertices.data(), GL_STATIC_DRAW);
        // The vertex array records this binding, which is why it is bound first and released
        // before any other index buffer can be bound. The attribute pointers below likewise record
        // the array buffer bound when they are set.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(model->indices.size() * sizeof(std::uint32_t)),
                     model->indices.data(), GL_STATIC_DRAW);
        auto attribute = [](GLuint at, GLint size, GLenum type, size_t offset) {
            glEnableVertexAttribArray(at);
            glVertexAttribPointer(at, size, type, GL_FALSE, sizeof(GpuVertex),
                                  reinterpret_cast<const void*>(offset));
        };
        attribute(kPosition, 3, GL_FLOAT, offsetof(GpuVertex, position));
        attribute(kNormal, 3, GL_FLOAT, offsetof(GpuVertex, normal));
        attribute(kColor, 4, GL_FLOAT, offsetof(GpuVertex, color));
        attribute(kJoints, 4, GL_UNSIGNED_BYTE, offsetof(GpuVertex, joints));
        attribute(kWeights, 4, GL_FLOAT, offsetof(GpuVertex, weights));
        // Per-instance attributes: their pointers are set at each batch's first instance.
        for (GLuint a = kModel; a <= kFirstBone; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
        glBindVertexArray(0);
        m.count = static_cast<GLsizei>(model->indices.size());
        return &m;
    }

    // Lays the matrices out as the shader's Bone reads them and leaves the texture bound to unit
    // 1, where both programs sample it; no pass binds it again. 400 matrices make 1200 texels, so
    // 2 rows of 1024, with the last 848 texels cleared. An empty palette still fills one row.
    void UploadBones(const std::vector<Mat4>& palette) {
        const int texels = static_cast<int>(palette.size()) * 3;
        const int rows = std::max(1, (texels + kBoneTextureWidth - 1) / kBoneTextureWidth);
        // Every texel in use is written: only the rest of the last row is cleared.
        boneTexels.resize(static_cast<size_t>(rows) * kBoneTextureWidth);
        // Three rows are stored and the shader puts back 0, 0, 0, 1 as the fourth, so the matrices
        // must be affine.
        for (size_t i = 0; i < palette.size(); ++i)
            for (int r = 0; r < 3; ++r)
                boneTexels[i * 3 + static_cast<size_t>(r)] = glm::row(palette[i], r);
        std::fill(boneTexels.begin() + texels, boneTexels.end(), Vec4(0));
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, bones);
        if (rows > boneRows) {
            // Growing at least twofold keeps reallocations rare: from 3 rows, a need for 4 gives
            // 6. The new storage has no contents, but the upload below writes all the rows in use.
            boneRows = std::max(rows, boneRows * 2);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, kBoneTextureWidth, boneRows, 0, GL_RGBA,
                         GL_FLOAT, nullptr);
        }
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kBoneTextureWidth, rows, GL_RGBA, GL_FLOAT,
                        boneTexels.data());
    }

    // Draws each batch with one instanced call under the program the caller has bound, whose
    // uniforms must be set. The bones and the instance buffer must hold this frame's data already.
    void Batches(const std::vector<DrawBatch>& batches, const ArtCatalog& art,
                 bool castersOnly = false) {
        for (const DrawBatch& b : batches) {
            if (castersOnly && !b.castsShadow)
                continue;
            // Comes before the vertex array is bound, because a first upload leaves none bound.
            GpuModel* m = Upload(b.model, art);
            if (!m)
                continue;
            glBindVertexArray(m->vao);
            // OpenGL ES 3.0 has no base instance in its draw calls, so a batch starts at its first
            // instance by having the pointers moved there, in bytes.
            const size_t base = static_cast<size_t>(b.first) * sizeof(DrawInstance);
            // The pointers name the instance buffer, not its store: a new store each frame
            // keeps them valid.
            if (m->instanceBase != base) {
                m->instanceBase = base;
                // Bound again here because uploading a model puts that model's vertex buffer in
                // its place. A new model's base matches no real offset, so it always passes
                // through here.
                glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
                auto instanced = [&](GLuint at, GLint size, size_t offset) {
                    glVertexAttribPointer(at, size, GL_FLOAT, GL_FALSE, sizeof(DrawInstance),
                                          reinterpret_cast<const void*>(base + offset));
                };
                // A mat4 attribute takes four locations in a row, one for each column of the
                // matrix.
                for (GLuint column = 0; column < 4; ++column)
                    instanced(kModel + column, 4,
                              offsetof(DrawInstance, model) + column * sizeof(Vec4));
                instanced(kColor0, 4, offsetof(DrawInstance, color));
                instanced(kColor1, 4, offsetof(DrawInstance, color2));
                instanced(kFirstBone, 1, offsetof(DrawInstance, firstBone));
            }
            glDrawElementsInstanced(GL_TRIANGLES, m->count, GL_UNSIGNED_INT, nullptr, b.count);
            ++drawCalls;
        }
    }

    // Fills the shadow map with the depth of the opaque casters as the light sees them; blended
    // batches cast nothing. The caller's framebuffer is put back, but the viewport is not: Draw
    // sets it afterwards.
    void Shadow(const WorldFrame& frame, const ArtCatalog& art, const Mat4& light) {
        GLint previous = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glViewport(0, 0, kShadowSize, kShadowSize);
        glEnable(GL_DEPTH_TEST);
        // Must precede the clear, which would leave the old depths in place while writes are off,
        // as the last frame's blended pass left them.
        glDepthMask(GL_TRUE);
        // Holds for the lit opaque pass too, which does not turn blending off itself.
        glDisable(GL_BLEND);
        glClear(GL_DEPTH_BUFFER_BIT);
        glUseProgram(depth);
        glUniformMatrix4fv(depthViewProjection, 1, GL_FALSE, glm::value_ptr(light));
        // Slope-scaled offset keeps lit faces from shadowing themselves.
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.5f, 2.0f);
        Batches(frame.opaque, art, true);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    }
};

WorldRenderer::WorldRenderer() : impl_(std::make_unique<Impl>()) {}
WorldRenderer::~WorldRenderer() = default;

bool WorldRenderer::Init(std::string& error) {
    Impl& r = *impl_;
    const std::string version = "#version 300 es\n";
    // GLSL wants the version line first, so it is put before the shared body here, and the DEPTH
    // define goes between the two. Each program is linked only if the one before succeeded, which
    // leaves the first failure's reason in `error`.
    r.lit = LinkProgram((version + kVertexBody).c_str(), kLitFragment, error);
    r.depth = r.lit ? LinkProgram((version + "#define DEPTH 1\n" + kVertexBody).c_str(),
                                  kDepthFragment, error)
                    : 0;
    r.sky = r.depth ? LinkProgram(kSkyVertex, kSkyFragment, error) : 0;
    if (!r.lit || !r.depth || !r.sky)
        return false;
    auto at = [](GLuint p, const char* name) { return glGetUniformLocation(p, name); };
    r.litViewProjection = at(r.lit, "uViewProjection");
    r.litBones = at(r.lit, "uBones");
    r.litLight = at(r.lit, "uLight");
    r.litSunDirection = at(r.lit, "uSunDirection");
    r.litSun = at(r.lit, "uSun");
    r.litSky = at(r.lit, "uSky");
    r.litGround = at(r.lit, "uGround");
    r.litFog = at(r.lit, "uFog");
    r.litFogRange = at(r.lit, "uFogRange");
    r.litEye = at(r.lit, "uEye");
    r.litShadow = at(r.lit, "uShadow");
    r.depthViewProjection = at(r.depth, "uViewProjection");
    r.depthBones = at(r.depth, "uBones");
    r.skyInverse = at(r.sky, "uInverseViewProjection");
    r.skyZenith = at(r.sky, "uZenith");
    r.skyHorizon = at(r.sky, "uHorizon");
    // The samplers' texture units never change: set once, not every frame.
    glUseProgram(r.lit);
    // glUniform1i acts on the program in use, hence the glUseProgram before each group. Unit 1 is
    // the bones, unit 2 the shadow map.
    glUniform1i(r.litBones, 1);
    glUniform1i(r.litShadow, 2);
    glUseProgram(r.depth);
    glUniform1i(r.depthBones, 1);
    glUseProgram(0);

    glGenBuffers(1, &r.instanceVbo);
    // Stays without attributes: the sky's vertex shader makes its corners from gl_VertexID.
    glGenVertexArrays(1, &r.skyVao);
    glGenTextures(1, &r.bones);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, r.bones);
    // 32-bit float textures cannot be filtered in plain OpenGL ES 3.0, and the default minifying
    // filter expects mipmaps, which would leave this texture incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Gives the texture its first row of storage before any frame is drawn.
    r.UploadBones({});

    glGenTextures(1, &r.shadowTexture);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, r.shadowTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0,
                 GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The shader's sampler2DShadow needs the compare mode: a look-up then returns how much of the
    // neighbourhood passes, 1 where the reference is no farther than the stored depth, so lit.
    // Linear filtering blends the results of the comparisons, not the depths.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glActiveTexture(GL_TEXTURE0);
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glGenFramebuffers(1, &r.shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, r.shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, r.shadowTexture, 0);
    // Depth alone: no colour is written.
    const GLenum none = GL_NONE;
    // This is state of the framebuffer bound, so it is set while the shadow's own is bound.
    glDrawBuffers(1, &none);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // Put back before the status is judged, so that a failure also leaves the caller's framebuffer
    // bound.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        error = "the shadow map's framebuffer is incomplete (" + std::to_string(status) + ")";
        return false;
    }
    return true;
}

// Returns the draw calls of all passes, the shadow's included. Leaves blending and the depth test
// on and depth writes off, with no vertex array bound.
int WorldRenderer::Draw(const WorldFrame& frame, const ArtCatalog& art, int width, int height) {
    Impl& r = *impl_;
    r.drawCalls = 0;
    const ArtCatalog::Light& light = art.light();
    const Mat4 viewProjection = frame.projection * frame.view;
    // Both passes use this one matrix; a pixel's depth could not be compared with the map's
    // otherwise.
    const Mat4 lightMatrix = LightMatrix(frame, light);

    r.UploadBones(frame.bones);
    glBindBuffer(GL_ARRAY_BUFFER, r.instanceVbo);
    // A fresh store each frame, so the driver need not wait for last frame's draws.
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(frame.instances.size() * sizeof(DrawInstance)),
                 frame.instances.data(), GL_STREAM_DRAW);
    r.Shadow(frame, art, lightMatrix);
    // The shadow pass left the viewport at the map's size.
    glViewport(0, 0, width, height);

    glUseProgram(r.lit);
    glUniformMatrix4fv(r.litViewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
    glUniformMatrix4fv(r.litLight, 1, GL_FALSE, glm::value_ptr(lightMatrix));
    glUniform3fv(r.litSunDirection, 1, glm::value_ptr(light.direction));
    glUniform3fv(r.litSun, 1, glm::value_ptr(light.sun));
    glUniform3fv(r.litSky, 1, glm::value_ptr(light.sky));
    glUniform3fv(r.litGround, 1, glm::value_ptr(light.ground));
    glUniform3fv(r.litFog, 1, glm::value_ptr(light.horizon));
    // The shader divides by the end minus the start, so the two must differ. With 40 and 120, a
    // point 80 away gives 0.5, which is squared to a quarter of the fog's colour.
    glUniform2f(r.litFogRange, light.fogStart, light.fogEnd);
    glUniform3fv(r.litEye, 1, glm::value_ptr(frame.eye));
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, r.shadowTexture);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    r.Batches(frame.opaque, art);
    // The sky last of the solids, only where none was drawn (its depth is the far plane's).
    glDepthMask(GL_FALSE);
    // The sky lies at depth 1, exactly what the clear left, and GL_LESS would reject it there.
    glDepthFunc(GL_LEQUAL);
    glUseProgram(r.sky);
    glUniformMatrix4fv(r.skyInverse, 1, GL_FALSE, glm::value_ptr(glm::inverse(viewProjection)));
    glUniform3fv(r.skyZenith, 1, glm::value_ptr(light.zenith));
    glUniform3fv(r.skyHorizon, 1, glm::value_ptr(light.horizon));
    glBindVertexArray(r.skyVao);
    // Vertices 0, 1 and 2 become (-1, -1), (3, -1) and (-1, 3): one triangle that covers the whole
    // -1 to 1 square.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    // The blended batches and the next frame's shadow pass count on GL_LESS and do not set it.
    glDepthFunc(GL_LESS);
    ++r.drawCalls;
    // A program keeps its uniforms, so those set for the opaque batches still hold.
    glUseProgram(r.lit);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    // Tested against the solids' depth without writing their own, and drawn in the order the frame
    // lists them.
    r.Batches(frame.blended, art);
    glBindVertexArray(0);
    return r.drawCalls;
}

}  // namespace cf
