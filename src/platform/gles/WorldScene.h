#pragma once
#include <vector>

#include "platform/Types.h"
#include "platform/HudLayout.h"
#include "platform/gles/Meshes.h"

namespace cf {

class Camera;
class Scene;

// One figure part, laid out as the GPU reads it: a model matrix and a colour per instance.
struct DrawInstance {
    Mat4 model;
    Vec4 color;
};

// Consecutive instances of one mesh, drawn with one instanced call.
struct DrawBatch {
    MeshId mesh = kBox;
    int first = 0;
    int count = 0;
};

// HUD items standing in the world, laid out in their root's canvas units on a plane that
// faces the camera: a canvas point p lands at origin + x * p.x + y * p.y.
struct WorldPanel {
    Vec3 origin = Vec3(0);
    Vec3 x = Vec3(1, 0, 0);
    Vec3 y = Vec3(0, 1, 0);
    float distance = 0;  // from the camera; panels are drawn far to near
    std::vector<HudItem> items;
};

// Everything the world pass draws in one frame, worked out from the scene alone.
struct WorldFrame {
    Mat4 view = Mat4(1);
    Mat4 projection = Mat4(1);
    std::vector<DrawInstance> instances;
    std::vector<DrawBatch> opaque;   // grouped by mesh
    std::vector<DrawBatch> blended;  // sprites by sorting order, translucent parts, particles
    std::vector<WorldPanel> panels;

    // GL draw calls the world takes: one per batch, one for all panels.
    int drawCalls() const;
};

// Fills frame from the scene as the camera sees it at game time now. Objects are posed by the
// animator above them; ragdoll bodies (dynamic rigidbodies) are drawn where physics put them.
void CollectWorld(const Scene& scene, const Camera& camera, float aspect, float now,
                  WorldFrame& frame);

}  // namespace cf
