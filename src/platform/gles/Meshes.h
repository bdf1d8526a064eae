#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Types.h"

namespace cf {

// The unit meshes every figure is drawn from. Sizes: box 1, sphere diameter 1, capsule and
// cylinder diameter 1 and height 2 along y, plane 1 x 1 facing +y, quad 1 x 1 facing -z.
// The disc (diameter 1, facing +y) is the soft shadow under a figure.
enum MeshId { kBox, kSphere, kCapsule, kCylinder, kPlane, kQuad, kDisc, kMeshCount };

struct MeshVertex {
    Vec3 position;
    Vec3 normal;
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;
};

MeshData BuildMesh(MeshId id);

// What a mesh name stands for until real meshes exist: a unit mesh and its placement in the
// object's local frame. Body meshes (skinned ones not named after a unit mesh) are figures.
struct MeshShape {
    MeshId mesh = kBox;
    Vec3 offset = Vec3(0);
    Vec3 scale = Vec3(1);
};
MeshShape ShapeOfMesh(const std::string& name, MeshId fallback);
// True for the names of the unit meshes themselves (box, cube, sphere, ...).
bool IsUnitMeshName(const std::string& name);

// The base colour a material's name stands for, tinted by the material's own colour.
Vec4 MaterialColor(const std::string& name, const Color& tint);

}  // namespace cf
