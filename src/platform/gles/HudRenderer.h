#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/Types.h"

namespace cf {

class Engine;
class FloatingStick;
struct WorldPanel;

// Draws the HUD with the current OpenGL ES 3.0 context: the screen's canvases, the floating
// stick, the overlay and the notices, and the panels standing in the world. Made, used and
// destroyed while that context is current.
class HudRenderer {
  public:
    HudRenderer();
    ~HudRenderer();
    HudRenderer(const HudRenderer&) = delete;
    HudRenderer& operator=(const HudRenderer&) = delete;

    // Builds the shader; false with the reason when GL refuses.
    bool Init(std::string& error);
    // The world's panels, far ones first, over the world drawn before them, in a viewport
    // that many pixels high. A panel whose smallest label would be shorter than
    // kLeastWorldLabelPoints is drawn larger about its origin, so a price stays readable on a
    // small screen.
    void DrawPanels(const std::vector<WorldPanel>& panels, const Mat4& viewProjection,
                    float viewportHeight, float pixelsPerPoint);
    static constexpr float kLeastWorldLabelPoints = 14;
    static constexpr float kMostWorldLabelGrowth = 2.5f;
    // How much larger a panel is drawn: its smallest label is `labelUnits` panel units high
    // and one unit spans `pixelsPerUnit` pixels on the screen.
    static float WorldLabelGrowth(float labelUnits, float pixelsPerUnit, float pixelsPerPoint);
    // Everything on the screen over the world, in a viewport of width x height pixels.
    void DrawScreen(Engine& engine, int width, int height);
    void SetOverlay(std::string text);
    void SetStick(const FloatingStick* stick);

    // Starts a frame: counts from zero, and a full glyph atlas is emptied here. The first
    // reads the font from the engine's assets; a missing one leaves the labels out, with one
    // line in its log.
    void BeginFrame(Engine& engine);
    // GL draw calls since BeginFrame.
    int drawCalls() const;
    bool hasFont() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace cf
