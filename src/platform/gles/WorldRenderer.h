#pragma once
#include <memory>
#include <string>

#include "platform/Types.h"

namespace cf {

class ArtCatalog;
struct WorldFrame;

// Draws a collected world with the current OpenGL ES 3.0 context: the sky, the shadow map of
// the one directional light, then every batch instanced, figures skinned on the GPU from a
// texture of bone matrices. Uploads each model of the art catalogue the first time it is drawn.
class WorldRenderer {
  public:
    WorldRenderer();
    ~WorldRenderer();
    WorldRenderer(const WorldRenderer&) = delete;
    WorldRenderer& operator=(const WorldRenderer&) = delete;

    bool Init(std::string& error);
    // Opaque batches and their shadows, the sky, then the blended batches; returns the draw
    // calls made. Leaves depth testing on and depth writes off.
    int Draw(const WorldFrame& frame, const ArtCatalog& art, int width, int height);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace cf
