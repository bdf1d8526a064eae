#pragma once
// One baked navigation mesh with its tile cache, queries and crowd. Recast and Detour stay in
// NavMeshData.cpp; this header names none of their types.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Types.h"

namespace cf {

struct NavBuildSettings {
    float agentRadius = 0.5f;
    float agentHeight = 2;
    float agentMaxClimb = 0.4f;
    float agentMaxSlope = 45;  // degrees
    float cellSize = 0.2f;
    float cellHeight = 0.1f;
    int tileSize = 64;  // cells along a tile's side
};

// World-space triangles to bake. Walkable ones may be walked on where flat enough; blocking
// ones only take space.
struct NavGeometry {
    std::vector<float> verts;
    std::vector<int> tris;
    std::vector<unsigned char> walkable;  // per triangle

    void AddBox(const Vec3& center, const Quat& rotation, const Vec3& halfExtents, bool walk);
    void AddSphere(const Vec3& center, float radius, bool walk);
    // A capsule along axis (unit), halfLength from its centre to each end sphere's centre.
    void AddCapsule(const Vec3& center, const Vec3& axis, float radius, float halfLength,
                    bool walk);
    bool empty() const { return tris.empty(); }
    int triangleCount() const { return static_cast<int>(tris.size() / 3); }

  private:
    int AddVertex(const Vec3& v);
    void AddTriangle(int a, int b, int c, bool walk);
};

// A carve of the mesh: an upright cylinder standing at its base or a box turned about y.
struct NavCarve {
    enum class Kind { Cylinder, Box };
    Kind kind = Kind::Box;
    Vec3 position = Vec3(0);     // cylinder: centre of the base; box: centre
    Vec3 halfExtents = Vec3(0);  // box
    float yaw = 0;               // box, radians
    float radius = 0;            // cylinder
    float height = 0;            // cylinder
};

// How a crowd agent moves.
struct NavAgentParams {
    float radius = 0.5f;
    float height = 2;
    float maxSpeed = 3.5f;
    int avoidance = -1;  // -1 none, else the avoidance slot 0 (low) to 3 (high)
};

struct NavAgentState {
    Vec3 position = Vec3(0);
    Vec3 velocity = Vec3(0);
    Vec3 pathEnd = Vec3(0);  // where the current path ends
    bool onMesh = false;     // placed on a polygon
    bool hasTarget = false;  // a move target was requested and not reset
    bool pending = false;    // the path to the target is still being searched
};

// What a bake made, before any carve or agent: the tiles of the mesh and of its tile cache.
// A mesh made from it is the one the bake would make again.
struct NavBake;

class NavMeshData {
  public:
    ~NavMeshData();
    NavMeshData(const NavMeshData&) = delete;
    NavMeshData& operator=(const NavMeshData&) = delete;

    // Bakes the geometry; nothing when no walkable polygon came out of it.
    static std::unique_ptr<NavMeshData> Bake(const NavGeometry& geometry,
                                             const NavBuildSettings& settings);
    // The two halves of Bake: the costly one, and a new mesh from what it made.
    static std::shared_ptr<const NavBake> BakeTiles(const NavGeometry& geometry,
                                                    const NavBuildSettings& settings);
    static std::unique_ptr<NavMeshData> FromBake(const NavBake& bake);

    const NavBuildSettings& settings() const { return settings_; }
    Vec3 boundsMin() const { return bmin_; }
    Vec3 boundsMax() const { return bmax_; }
    int polygonCount() const;
    int tileCount() const;

    // The nearest point of the mesh inside the box around position.
    std::optional<Vec3> Nearest(const Vec3& position, const Vec3& halfExtents) const;

    // Carving. Add answers nothing when the request could not be queued yet (try again later);
    // Remove answers false the same way.
    std::optional<std::uint32_t> AddCarve(const NavCarve& carve);
    bool RemoveCarve(std::uint32_t id);
    // Rebuilds the tiles carves touched; true once nothing is left to do.
    bool UpdateTiles(int maxTiles);

    // The crowd. Indices stay valid until the agent is removed or the crowd is reset.
    int AddAgent(const Vec3& position, const NavAgentParams& params);
    void RemoveAgent(int index);
    void SetParams(int index, const NavAgentParams& params);
    // Asks for a path to the mesh point nearest target; false when there is none nearby.
    bool SetTarget(int index, const Vec3& target, const Vec3& halfExtents);
    void ResetTarget(int index);
    // Moves the agent along the surface towards position + offset, stopping at the mesh edge.
    void MoveBy(int index, const Vec3& offset);
    // Puts the agent back where it stood (along the surface) and stops it.
    void Hold(int index, const Vec3& position);
    NavAgentState Agent(int index) const;
    // Length of the rest of the path; nothing while the path is not known.
    std::optional<float> RemainingDistance(int index) const;
    // The path length left when it is short enough to see the end; else nothing.
    std::optional<float> DistanceToEndInSight(int index) const;
    void UpdateCrowd(float dt);
    int crowdCapacity() const { return crowdCapacity_; }

  private:
    NavMeshData() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    NavBuildSettings settings_;
    Vec3 bmin_ = Vec3(0), bmax_ = Vec3(0);
    int crowdCapacity_ = 0;
};

}  // namespace cf
