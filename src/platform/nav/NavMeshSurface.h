#pragma once
#include <memory>

#include "platform/Behaviour.h"
#include "platform/Types.h"

namespace cf {

template <class T>
class Fields;
class NavMeshData;
class NavSystem;

// Bakes, at run time, the navigation mesh of the solid colliders under its object: those on a
// layer in layerMask are ground (walkable where flat enough), the others only stand in the
// way. Agents standing on the mesh walk it; obstacles carve it. While the surface is disabled
// or inactive its mesh is kept but no agent uses it.
class NavMeshSurface : public Behaviour {
  public:
    NavMeshSurface();
    ~NavMeshSurface() override;

    int layerMask = -1;
    float agentRadius = 0.5f;
    float agentHeight = 2;
    float agentMaxClimb = 0.4f;
    float agentMaxSlope = 45;  // degrees
    float cellSize = 0.2f;
    int tileSize = 64;  // cells along a tile's side
    bool buildOnStart = false;

    // Bakes anew, replacing the mesh it had. Finding nothing walkable, it logs one line and
    // has no mesh afterwards. True when a mesh was built.
    bool BuildNavMesh();
    // Drops the mesh; agents on it leave it and walk straight lines.
    void RemoveData();
    bool hasData() const { return data_ != nullptr; }
    // Polygons of the mesh, 0 without one.
    int polygonCount() const;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    static void Describe(Fields<NavMeshSurface>& f);

  private:
    friend class NavSystem;
    NavSystem* system_ = nullptr;
    std::unique_ptr<NavMeshData> data_;
};

}  // namespace cf
