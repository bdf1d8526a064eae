#pragma once
#include <memory>
#include <string>

namespace cf {

class Engine;
class FloatingStick;

// Draws one engine's world and HUD with the current OpenGL ES 3.0 context into the bound
// framebuffer. Made, used and destroyed while that context is current.
class Renderer {
  public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Builds the shaders and meshes; false with the reason when GL refuses. The glyph atlas
    // is built at the first Draw, from the engine's assets: a missing font only leaves the
    // labels out.
    bool Init(std::string& error);
    void Draw(Engine& engine, int width, int height);
    // Lines drawn over everything in the top-left corner (frame statistics); empty for none.
    void SetOverlay(std::string text);
    // The floating stick to draw over the HUD while it is held; none draws nothing.
    void SetStick(const FloatingStick* stick);

    // What the last Draw cost: GL draw calls, and the figure parts they drew.
    int drawCalls() const;
    int instances() const;
    bool hasFont() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace cf
