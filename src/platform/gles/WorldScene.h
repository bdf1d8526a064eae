#pragma once
#include <vector>

#include "platform/Types.h"
#include "platform/HudLayout.h"

namespace cf {

class ArtCatalog;
class Camera;
class Model;
class Scene;

// One drawn model, laid out as the GPU reads it: a model matrix, the colours of its renderer's
// first and second materials (each vertex picks one, or none, by its tint), and where its
// skinning matrices start in the frame's bones (-1: a static model).
struct DrawInstance {
    Mat4 model;
    Vec4 color;
    Vec4 color2;
    float firstBone = -1;
    float pad[3] = {0, 0, 0};
};

// Consecutive instances of one model, drawn with one instanced call.
struct DrawBatch {
    const Model* model = nullptr;
    int first = 0;
    int count = 0;
    bool castsShadow = true;  // the open country only takes shadows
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
    Vec3 eye = Vec3(0);
    std::vector<DrawInstance> instances;
    std::vector<DrawBatch> opaque;   // grouped by model; these cast shadows
    std::vector<DrawBatch> blended;  // sprites by sorting order, translucent parts, particles
    std::vector<WorldPanel> panels;
    std::vector<Mat4> bones;  // skinning matrices of every posed figure, figure after figure

    // GL draw calls the world takes: the sky, one per batch and one per opaque batch that
    // casts a shadow again for the shadow map, one for all panels.
    int drawCalls() const;
};

// Fills frame from the scene as the camera sees it at game time now, drawn with the art
// catalogue's models. A figure plays the clip of its animator's state (else of its last
// trigger); ragdoll bodies (dynamic rigidbodies) are drawn where physics put them.
void CollectWorld(const Scene& scene, const ArtCatalog& art, const Camera& camera, float aspect,
                  float now, WorldFrame& frame);

}  // namespace cf
