#include "platform/gles/Renderer.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <vector>

#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/gles/GlProgram.h"
#include "platform/gles/HudRenderer.h"
#include "platform/gles/WorldScene.h"

namespace cf {

namespace {

// ---- shaders --------------------------------------------------------------------------------

// One instance per figure part: its model matrix (a rotation and scale, so the normal only
// needs each axis divided by its squared length) and its colour.
constexpr const char* kWorldVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in mat4 aModel;
layout(location = 6) in vec4 aColor;
uniform mat4 uViewProjection;
out vec3 vNormal;
out vec4 vColor;
void main() {
    mat3 m = mat3(aModel);
    vec3 axes = vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]));
    vNormal = m * (aNormal / axes);
    vColor = aColor;
    gl_Position = uViewProjection * aModel * vec4(aPosition, 1.0);
}
)";

constexpr const char* kWorldFragment = R"(#version 300 es
precision mediump float;
in vec3 vNormal;
in vec4 vColor;
uniform vec3 uLightDirection;
out vec4 fragColor;
void main() {
    float lambert = max(dot(normalize(vNormal), uLightDirection), 0.0);
    fragColor = vec4(vColor.rgb * (0.45 + 0.55 * lambert), vColor.a);
}
)";

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
};

}  // namespace

struct Renderer::Impl {
    GLuint worldProgram = 0;
    GLint uViewProjection = -1, uLight = -1;
    std::array<GpuMesh, kMeshCount> meshes{};
    GLuint instanceVbo = 0;
    int drawCalls = 0;
    int instances = 0;
    WorldFrame world;
    HudRenderer hud;

    ~Impl() {
        for (GpuMesh& m : meshes) {
            glDeleteVertexArrays(1, &m.vao);
            glDeleteBuffers(1, &m.vbo);
            glDeleteBuffers(1, &m.ibo);
        }
        glDeleteBuffers(1, &instanceVbo);
        glDeleteProgram(worldProgram);
    }

    void Upload(MeshId id, const MeshData& data) {
        GpuMesh& m = meshes[id];
        glGenVertexArrays(1, &m.vao);
        glGenBuffers(1, &m.vbo);
        glGenBuffers(1, &m.ibo);
        glBindVertexArray(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                     data.vertices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t)),
                     data.indices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              reinterpret_cast<const void*>(offsetof(MeshVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
        // Per-instance attributes: the four model columns and the colour; their pointers are
        // set at each batch's first instance.
        for (GLuint a = 2; a <= 6; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
        glBindVertexArray(0);
        m.count = static_cast<GLsizei>(data.indices.size());
    }

    // ---- world ------------------------------------------------------------------------------

    void DrawBatches(const std::vector<DrawBatch>& batches) {
        for (const DrawBatch& b : batches) {
            const GpuMesh& m = meshes[b.mesh];
            glBindVertexArray(m.vao);
            glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
            const size_t base = static_cast<size_t>(b.first) * sizeof(DrawInstance);
            for (GLuint column = 0; column < 4; ++column)
                glVertexAttribPointer(
                    2 + column, 4, GL_FLOAT, GL_FALSE, sizeof(DrawInstance),
                    reinterpret_cast<const void*>(base + offsetof(DrawInstance, model) +
                                                  column * sizeof(Vec4)));
            glVertexAttribPointer(
                6, 4, GL_FLOAT, GL_FALSE, sizeof(DrawInstance),
                reinterpret_cast<const void*>(base + offsetof(DrawInstance, color)));
            glDrawElementsInstanced(GL_TRIANGLES, m.count, GL_UNSIGNED_INT, nullptr, b.count);
            ++drawCalls;
        }
    }

    void DrawWorld(Engine& engine, int width, int height) {
        world = WorldFrame{};
        Camera* camera = Camera::main();
        if (!camera || !camera->isActiveAndEnabled())
            return;
        const float aspect = static_cast<float>(width) / static_cast<float>(std::max(height, 1));
        CollectWorld(engine.scene, *camera, aspect, static_cast<float>(engine.time.clock), world);
        instances = static_cast<int>(world.instances.size());
        // Open country to the horizon, a little below every floor, so nothing floats in the sky.
        const Vec3 eye = camera->transform().position();
        world.opaque.push_back(DrawBatch{kPlane, static_cast<int>(world.instances.size()), 1});
        world.instances.push_back(DrawInstance{
            glm::translate(Mat4(1), Vec3(eye.x, -0.6f, eye.z)) *
                glm::scale(Mat4(1), Vec3(4 * camera->farClipPlane, 1, 4 * camera->farClipPlane)),
            Vec4(0.42f, 0.6f, 0.36f, 1)});
        const Mat4 viewProjection = world.projection * world.view;
        glUseProgram(worldProgram);
        glUniformMatrix4fv(uViewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
        // Light from above, a little to the right and from behind the camera.
        const Vec3 light = glm::normalize(Vec3(0.35f, 1.0f, -0.45f));
        glUniform3fv(uLight, 1, glm::value_ptr(light));
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        // A fresh store each frame, so the driver need not wait for last frame's draws.
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(world.instances.size() * sizeof(DrawInstance)),
                     world.instances.data(), GL_STREAM_DRAW);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        DrawBatches(world.opaque);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        DrawBatches(world.blended);
        glBindVertexArray(0);

        // Bars and labels over the figures: hidden behind walls, never hiding one another's
        // figures (no depth writes), far ones first.
        hud.DrawPanels(world.panels, viewProjection);
        glDepthMask(GL_TRUE);
    }
};

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
Renderer::~Renderer() = default;

bool Renderer::Init(std::string& error) {
    Impl& r = *impl_;
    r.worldProgram = LinkProgram(kWorldVertex, kWorldFragment, error);
    if (!r.worldProgram || !r.hud.Init(error))
        return false;
    r.uViewProjection = glGetUniformLocation(r.worldProgram, "uViewProjection");
    r.uLight = glGetUniformLocation(r.worldProgram, "uLightDirection");

    glGenBuffers(1, &r.instanceVbo);
    for (int id = 0; id < kMeshCount; ++id)
        r.Upload(static_cast<MeshId>(id), BuildMesh(static_cast<MeshId>(id)));

    if (const GLenum e = glGetError(); e != GL_NO_ERROR) {
        error = "GL error " + std::to_string(e) + " while building the renderer";
        return false;
    }
    return true;
}

void Renderer::Draw(Engine& engine, int width, int height) {
    Impl& r = *impl_;
    r.drawCalls = 0;
    r.hud.BeginFrame();
    r.instances = 0;
    glViewport(0, 0, width, height);
    glDisable(GL_CULL_FACE);
    glClearColor(0.55f, 0.75f, 0.92f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    r.DrawWorld(engine, width, height);
    r.hud.DrawScreen(engine, width, height);
    r.drawCalls += r.hud.drawCalls();
}

void Renderer::SetOverlay(std::string text) {
    impl_->hud.SetOverlay(std::move(text));
}

void Renderer::SetStick(const FloatingStick* stick) {
    impl_->hud.SetStick(stick);
}

int Renderer::drawCalls() const {
    return impl_->drawCalls;
}

int Renderer::instances() const {
    return impl_->instances;
}

bool Renderer::hasFont() const {
    return impl_->hud.hasFont();
}

}  // namespace cf
