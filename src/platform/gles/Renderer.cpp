/*
 * Draws a frame in two layers: the world seen by the main camera, then the HUD's screen over it.
 * Draw clears the framebuffer, DrawWorld collects the scene into a WorldFrame that the world
 * renderer and the HUD's panels both read, and the screen follows last. The HUD keeps its own
 * count of draw calls, which joins the world's at the end.
 */
#include "platform/gles/Renderer.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <string>

#include "platform/ArtCatalog.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/gles/HudRenderer.h"
#include "platform/gles/WorldRenderer.h"
#include "platform/gles/WorldScene.h"

namespace cf {

struct Renderer::Impl {
    int drawCalls = 0;
    int instances = 0;
    WorldFrame world;
    WorldRenderer worldRenderer;
    HudRenderer hud;

    void DrawWorld(Engine& engine, int width, int height) {
        // Emptied before the camera is looked at, so a frame without an active camera keeps no old
        // instances or panels.
        world = WorldFrame{};
        Camera* camera = Camera::main();
        if (!camera || !camera->isActiveAndEnabled())
            return;
        // A height of 0 counts as 1 here, so the division stays finite.
        const float aspect = static_cast<float>(width) / static_cast<float>(std::max(height, 1));
        const ArtCatalog& art = engine.templates.art();
        CollectWorld(engine.scene, art, *camera, aspect, static_cast<float>(engine.time.clock),
                     world);
        instances = static_cast<int>(world.instances.size());
        const Mat4 viewProjection = world.projection * world.view;
        drawCalls += worldRenderer.Draw(world, art, width, height);

        // Bars and labels over the world and its figures (no depth test: a price stays readable
        // while the avatar pays on its pad), far ones first.
        hud.DrawPanels(world.panels, viewProjection, static_cast<float>(height),
                       engine.screen.pixelsPerPoint);
        // The world's blended pass ends with depth writes off, and glClear obeys that mask:
        // without this the next frame's depth would not be cleared.
        glDepthMask(GL_TRUE);
    }
};

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
Renderer::~Renderer() = default;

bool Renderer::Init(std::string& error) {
    Impl& r = *impl_;
    if (!r.worldRenderer.Init(error) || !r.hud.Init(error))
        return false;
    if (const GLenum e = glGetError(); e != GL_NO_ERROR) {
        error = "GL error " + std::to_string(e) + " while building the renderer";
        return false;
    }
    return true;
}

void Renderer::Draw(Engine& engine, int width, int height) {
    Impl& r = *impl_;
    r.drawCalls = 0;
    // Must come before DrawWorld: it zeroes the HUD's count, and the world's panels are already
    // drawn through the HUD there.
    r.hud.BeginFrame(engine);
    // Zeroed here because DrawWorld may return before it sets the count.
    r.instances = 0;
    glViewport(0, 0, width, height);
    glDisable(GL_CULL_FACE);
    glClearColor(0.55f, 0.75f, 0.92f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    r.DrawWorld(engine, width, height);
    r.hud.DrawScreen(engine, width, height);
    // Covers the panels and the screen together, so DrawWorld adds nothing for its panels.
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
