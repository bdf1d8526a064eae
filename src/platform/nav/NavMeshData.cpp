/*
 * Turns triangle geometry into a Detour tile cache and navigation mesh, then runs a crowd of
 * agents on it. BakeTiles rasterises the triangles tile by tile and keeps the resulting layers and
 * mesh tiles as plain bytes in a NavBake, and FromBake loads copies of those bytes into a new
 * cache, mesh, query and crowd. Carves are queued in the tile cache and reach the mesh only when
 * UpdateTiles runs. The query and the crowd read that same mesh. Agents are known by their crowd
 * index, take targets and parameters through the setters, and move when UpdateCrowd runs.
 */
#include "platform/nav/NavMeshData.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/ParallelFor.h"

namespace cf {

namespace {

// A budget averaged over the grid, not a limit per tile: a 3 by 3 grid gets 36 cache slots, and
// one tile may use more than four of them if others use fewer.
constexpr int kExpectedLayersPerTile = 4;
constexpr int kMaxLayersPerTile = 32;
// Obstacle slots in the tile cache. When they are used up, AddCarve returns nullopt.
constexpr int kMaxCarves = 512;
// AddAgent doubles this whenever the crowd is full: 128, 256, 512 and so on.
constexpr int kFirstCrowdCapacity = 128;
// Written by MarkWalkable and required by the query filter. The two must agree, or no polygon
// would pass the filter.
constexpr unsigned short kWalkFlag = 1;
// Speed changes take effect at once, as they do on the straight line.
constexpr float kInstantAcceleration = 1e4f;
constexpr int kMaxStraightPath = 128;
// How far round an avoiding agent its neighbours are looked for, in radii.
constexpr float kAvoidanceRangeRadii = 6;

// Threads a bake builds its tiles on, the calling one included.
constexpr size_t kBakeThreads = 4;

// Layers are kept as they are: arenas are small and the bake should stay quick.
struct RawLayers final : dtTileCacheCompressor {
    // A plain copy never grows, so the input size is an exact bound for the output buffer.
    int maxCompressedSize(const int bufferSize) override { return bufferSize; }
    dtStatus compress(const unsigned char* buffer, const int bufferSize, unsigned char* compressed,
                      const int maxSize, int* compressedSize) override {
        if (bufferSize > maxSize)
            return DT_FAILURE | DT_BUFFER_TOO_SMALL;
        std::memcpy(compressed, buffer, static_cast<size_t>(bufferSize));
        *compressedSize = bufferSize;
        return DT_SUCCESS;
    }
    dtStatus decompress(const unsigned char* compressed, const int compressedSize,
                        unsigned char* buffer, const int maxBufferSize, int* bufferSize) override {
        if (compressedSize > maxBufferSize)
            return DT_FAILURE | DT_BUFFER_TOO_SMALL;
        std::memcpy(buffer, compressed, static_cast<size_t>(compressedSize));
        *bufferSize = compressedSize;
        return DT_SUCCESS;
    }
};

// Every polygon the tile cache makes is walkable ground.
struct MarkWalkable final : dtTileCacheMeshProcess {
    // Detour calls this for each mesh tile it builds, including rebuilds after a carve. Flags left
    // at 0 would make the polygon invisible to the filters.
    void process(dtNavMeshCreateParams* params, unsigned char* polyAreas,
                 unsigned short* polyFlags) override {
        for (int i = 0; i < params->polyCount; ++i)
            polyFlags[i] = polyAreas[i] != DT_TILECACHE_NULL_AREA ? kWalkFlag : 0;
    }
};

// Owners of Recast's build buffers, freed however a tile's build ends.
struct TileBuffers {
    // An allocation may fail and leave its pointer null. The build checks the three before use,
    // and the free functions accept null.
    rcHeightfield* solid = rcAllocHeightfield();
    rcCompactHeightfield* compact = rcAllocCompactHeightfield();
    rcHeightfieldLayerSet* layers = rcAllocHeightfieldLayerSet();
    ~TileBuffers() {
        rcFreeHeightField(solid);
        rcFreeCompactHeightfield(compact);
        rcFreeHeightfieldLayerSet(layers);
    }
    // Declaring the deleted copy constructor suppresses the implicit default one, so it is asked
    // for here. A copy would free the same buffers twice.
    TileBuffers() = default;
    TileBuffers(const TileBuffers&) = delete;
    TileBuffers& operator=(const TileBuffers&) = delete;
};

// Smallest power of two not below v: 36 gives 64, 64 stays 64, and 0 gives 1.
unsigned NextPow2(unsigned v) {
    unsigned p = 1;
    while (p < v)
        p <<= 1;
    return p;
}

// Rounds down, so it is exact for the powers of two NextPow2 returns: 64 gives 6. Both 0 and 1
// give 0.
int Log2(unsigned v) {
    int r = 0;
    while (v > 1) {
        v >>= 1;
        ++r;
    }
    return r;
}

void Copy(float* out, const Vec3& v) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

Vec3 ToVec(const float* v) {
    return Vec3(v[0], v[1], v[2]);
}

// Negative avoidance switches it off; 0 to 3 picks one of the slots MakeCrowd fills, and larger
// values use slot 3. An avoiding agent of radius 0.5 looks 3 units round itself for neighbours.
dtCrowdAgentParams ToCrowd(const NavAgentParams& p) {
    dtCrowdAgentParams a;
    std::memset(&a, 0, sizeof a);
    a.radius = std::max(p.radius, 0.01f);
    a.height = std::max(p.height, 0.01f);
    a.maxAcceleration = kInstantAcceleration;
    a.maxSpeed = std::max(p.maxSpeed, 0.0f);
    const bool avoid = p.avoidance >= 0;
    // Without avoidance the agent sees no neighbours, so nothing steers or pushes it; the
    // others still keep clear of it. With it, the neighbours within six radii: Detour steers
    // by the nearest six only, and in a crowd or a melee those stand closer than that.
    a.collisionQueryRange = avoid ? a.radius * kAvoidanceRangeRadii : 1e-3f;
    a.pathOptimizationRange = a.radius * 30;
    a.separationWeight = avoid ? 2.0f : 0.0f;
    a.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    // An agent held at speed 0 would sample only the zero velocity: its neighbours still push
    // it and steer round it, but it chooses no velocity of its own.
    if (avoid && a.maxSpeed > 0)
        a.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    a.obstacleAvoidanceType = static_cast<unsigned char>(avoid ? std::min(p.avoidance, 3) : 0);
    a.queryFilterType = 0;
    a.userData = nullptr;
    return a;
}

// While a request is in one of these states the corridor does not yet lead to the requested
// target, so Agent reports the target position instead of the corridor's end.
bool Pending(unsigned char targetState) {
    return targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
           targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

}  // namespace

// The cache keeps raw pointers to the compressor, allocator and mesh process, and the query and
// crowd keep one to the mesh. An Impl must therefore stay at one address, which the owning
// unique_ptr ensures.
struct NavMeshData::Impl {
    RawLayers compressor;
    dtTileCacheAlloc alloc;
    MarkWalkable process;
    dtNavMesh* mesh = nullptr;
    dtTileCache* cache = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtCrowd* crowd = nullptr;
    dtQueryFilter filter;
    // The crowd sizes its neighbour grid from this, and also the box in which it looks for ground
    // under a new agent. A grown crowd must get the same value as the first.
    float maxAgentRadius = 1;

    // Users go before what they use: the crowd and query point at the mesh, so the mesh is freed
    // last. Pointers still null after an abandoned build are accepted by the free functions.
    ~Impl() {
        dtFreeCrowd(crowd);
        dtFreeNavMeshQuery(query);
        dtFreeTileCache(cache);
        dtFreeNavMesh(mesh);
    }

    // The caller owns the result. On failure the half-made crowd is freed here and nullptr
    // returned, so an existing crowd is untouched.
    dtCrowd* MakeCrowd(int capacity) const {
        dtCrowd* c = dtAllocCrowd();
        if (!c || !c->init(capacity, maxAgentRadius, mesh)) {
            dtFreeCrowd(c);
            return nullptr;
        }
        // The four avoidance slots, from few velocity samples to many.
        dtObstacleAvoidanceParams p;
        // Starting from slot 0 as Detour filled it keeps its defaults for the weights and limits
        // that are not set below.
        std::memcpy(&p, c->getObstacleAvoidanceParams(0), sizeof p);
        const unsigned char slots[4][3] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
        for (int i = 0; i < 4; ++i) {
            p.velBias = 0.5f;
            p.adaptiveDivs = slots[i][0];
            p.adaptiveRings = slots[i][1];
            p.adaptiveDepth = slots[i][2];
            c->setObstacleAvoidanceParams(i, &p);
        }
        return c;
    }

    // Snaps the target to the mesh, then does the least work that will do: nothing if it has not
    // moved, a shift of the corridor's end if it moved less than one unit on the ground, otherwise
    // a new path request. Returns false, with the old target kept, when no polygon lies within
    // halfExtents. The index must belong to an agent in the crowd.
    bool RequestTarget(int index, const float* target, const float* halfExtents) {
        dtPolyRef ref = 0;
        float nearest[3];
        if (dtStatusFailed(query->findNearestPoly(target, halfExtents, &filter, &ref, nearest)) ||
            !ref)
            return false;
        // A target that moved a little keeps its path: the corridor's end follows it along the
        // surface, so chasing a moving target does not search a new path every frame.
        const dtCrowdAgent* ag = crowd->getAgent(index);
        // A pending request has no finished corridor to adjust, and a partial one stops short of
        // its target, so both go on to a new request. The distance is squared: a shift of 0.6
        // gives 0.36 and passes.
        if (ag->targetState == DT_CROWDAGENT_TARGET_VALID && !ag->partial &&
            dtVdist2DSqr(ag->targetPos, nearest) < 1.0f) {
            // A new request would put the agent back into the pending states, so an unmoved target
            // must not make one.
            if (dtVequal(ag->targetPos, nearest))
                return true;
            dtCrowdAgent* e = crowd->getEditableAgent(index);
            // The corridor's end slides along the surface and stops at walls. Only if it comes
            // within 0.01 of the wanted point (1e-4 squared) is the shift accepted; otherwise a
            // full search follows.
            if (e->corridor.moveTargetPosition(nearest, query, &filter) &&
                dtVdist2DSqr(e->corridor.getTarget(), nearest) < 1e-4f) {
                // The agent's own target fields must follow the corridor: the comparison above
                // reads them on the next call, and AddAgent reads them when it moves agents to a
                // larger crowd.
                dtVcopy(e->targetPos, e->corridor.getTarget());
                e->targetRef = e->corridor.getLastPoly();
                return true;
            }
        }
        // This only queues the request. The path is searched during later crowd updates, so true
        // does not mean the target can be reached.
        return crowd->requestMoveTarget(index, ref, nearest);
    }
};

// Everything needed to make further NavMeshData instances without rasterising again. It holds
// plain bytes and owns no Detour objects, and it is handed out as const, so several instances can
// be loaded from one bake.
struct NavBake {
    NavBuildSettings settings;
    Vec3 bmin = Vec3(0), bmax = Vec3(0);
    float maxAgentRadius = 1;
    dtTileCacheParams cacheParams;
    dtNavMeshParams meshParams;
    // In the order they were added, so the copies get the same places and references.
    std::vector<std::vector<unsigned char>> layers;
    std::vector<std::vector<unsigned char>> tiles;
};

namespace {

// A copy in Detour's memory, which the cache or mesh frees.
unsigned char* DetourCopy(const std::vector<unsigned char>& bytes) {
    // Must come from dtAlloc, because Detour releases tile data with dtFree. Null means the
    // allocation failed.
    auto* out = static_cast<unsigned char*>(dtAlloc(static_cast<int>(bytes.size()), DT_ALLOC_PERM));
    if (out)
        std::memcpy(out, bytes.data(), bytes.size());
    return out;
}

}  // namespace

// Defined here because unique_ptr needs the complete Impl type to destroy it.
NavMeshData::~NavMeshData() = default;

// BakeTiles fills a working cache and mesh and drops them at its end; the instance returned here
// is loaded afresh from the saved bytes.
std::unique_ptr<NavMeshData> NavMeshData::Bake(const NavGeometry& g, const NavBuildSettings& in) {
    const std::shared_ptr<const NavBake> bake = BakeTiles(g, in);
    return bake ? FromBake(*bake) : nullptr;
}

// Returns nullptr if any step fails; the local unique_ptr then frees whatever was already made.
// The order matters: the query and crowd are initialised with the finished mesh.
std::unique_ptr<NavMeshData> NavMeshData::FromBake(const NavBake& b) {
    std::unique_ptr<NavMeshData> data(new NavMeshData());
    data->settings_ = b.settings;
    data->bmin_ = b.bmin;
    data->bmax_ = b.bmax;
    data->impl_ = std::make_unique<Impl>();
    Impl& m = *data->impl_;
    m.filter.setIncludeFlags(kWalkFlag);
    m.filter.setExcludeFlags(0);
    m.maxAgentRadius = b.maxAgentRadius;
    m.cache = dtAllocTileCache();
    if (!m.cache ||
        dtStatusFailed(m.cache->init(&b.cacheParams, &m.alloc, &m.compressor, &m.process)))
        return nullptr;
    for (const auto& layer : b.layers) {
        unsigned char* copy = DetourCopy(layer);
        // On success the flag makes the cache the owner of the copy. On failure ownership stays
        // here, so the copy is freed by hand; the mesh tiles below follow the same rule.
        if (!copy || dtStatusFailed(m.cache->addTile(copy, static_cast<int>(layer.size()),
                                                     DT_COMPRESSEDTILE_FREE_DATA, nullptr))) {
            dtFree(copy);
            return nullptr;
        }
    }
    m.mesh = dtAllocNavMesh();
    if (!m.mesh || dtStatusFailed(m.mesh->init(&b.meshParams)))
        return nullptr;
    // The polygons come ready-made from the bake, so no tile is rebuilt from its layers here.
    // Adding a tile also links it to the neighbours already present.
    for (const auto& tile : b.tiles) {
        unsigned char* copy = DetourCopy(tile);
        if (!copy || dtStatusFailed(m.mesh->addTile(copy, static_cast<int>(tile.size()),
                                                    DT_TILE_FREE_DATA, 0, nullptr))) {
            dtFree(copy);
            return nullptr;
        }
    }
    m.query = dtAllocNavMeshQuery();
    if (!m.query || dtStatusFailed(m.query->init(m.mesh, 2048)))
        return nullptr;
    m.crowd = m.MakeCrowd(kFirstCrowdCapacity);
    if (!m.crowd)
        return nullptr;
    data->crowdCapacity_ = kFirstCrowdCapacity;
    return data;
}

// Clamps the settings, lays a tile grid over the bounds, builds the layers in parallel, makes mesh
// tiles from them and copies out both kinds of bytes. Returns nullptr for empty geometry, a failed
// tile or a result without a single polygon.
std::shared_ptr<const NavBake> NavMeshData::BakeTiles(const NavGeometry& g,
                                                      const NavBuildSettings& in) {
    if (g.empty())
        return nullptr;
    NavBuildSettings s = in;
    s.cellSize = std::max(s.cellSize, 0.01f);
    s.cellHeight = std::max(s.cellHeight, 0.01f);
    s.agentRadius = std::max(s.agentRadius, 0.0f);
    // Recast needs at least three cells of walkable height.
    s.agentHeight = std::max(s.agentHeight, 3 * s.cellHeight);
    s.agentMaxClimb = std::max(s.agentMaxClimb, 0.0f);
    s.agentMaxSlope = std::clamp(s.agentMaxSlope, 0.0f, 89.0f);
    // The upper bound also keeps layer widths and heights within the single bytes of the layer
    // header.
    s.tileSize = std::clamp(s.tileSize, 16, 128);

    const int nverts = static_cast<int>(g.verts.size() / 3);
    const int ntris = g.triangleCount();
    float bmin[3], bmax[3];
    // For example, with cells 0.25 high and a lowest point at 0.6, the floor is rounded down to
    // 0.5 and then dropped one more cell to 0.25.
    rcCalcBounds(g.verts.data(), nverts, bmin, bmax);
    // Heights land on whole cells from a cell-aligned floor, so flat tops come out at their
    // own height; room above the highest top for an agent to stand.
    bmin[1] = std::floor(bmin[1] / s.cellHeight) * s.cellHeight - s.cellHeight;
    bmax[1] += s.agentHeight;

    rcConfig cfg;
    std::memset(&cfg, 0, sizeof cfg);
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    // Height and radius round up and climb rounds down, so the grid never promises more room than
    // the agent has. With cells 0.2 high, a height of 1.9 becomes 10 cells and a climb of 0.5
    // becomes 2.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.tileSize = s.tileSize;
    // Each tile is rasterised with a margin, so that erosion and the ledge filter see the
    // neighbouring ground instead of a false edge. A radius of 2 cells gives a border of 5, and a
    // 48-cell tile is then built 58 cells wide.
    cfg.borderSize = cfg.walkableRadius + 3;
    cfg.width = cfg.tileSize + cfg.borderSize * 2;
    cfg.height = cfg.tileSize + cfg.borderSize * 2;
    int gw = 0, gh = 0;
    rcCalcGridSize(bmin, bmax, cfg.cs, &gw, &gh);
    // Rounds up so a partly filled last tile is kept: 100 cells at 48 per tile give 3.
    const int tw = (gw + cfg.tileSize - 1) / cfg.tileSize;
    const int th = (gh + cfg.tileSize - 1) / cfg.tileSize;

    std::unique_ptr<NavMeshData> data(new NavMeshData());
    data->settings_ = s;
    data->bmin_ = ToVec(bmin);
    data->bmax_ = ToVec(bmax);
    data->impl_ = std::make_unique<Impl>();
    Impl& m = *data->impl_;
    m.filter.setIncludeFlags(kWalkFlag);
    m.filter.setExcludeFlags(0);
    // Leaves room for agents larger than the baked radius: 0.6 gives 1.2, while 0.1 gives the
    // minimum of 0.5.
    m.maxAgentRadius = std::max(s.agentRadius * 2, 0.5f);

    dtTileCacheParams tc;
    std::memset(&tc, 0, sizeof tc);
    dtVcopy(tc.orig, bmin);
    tc.cs = cfg.cs;
    tc.ch = cfg.ch;
    tc.width = cfg.tileSize;
    tc.height = cfg.tileSize;
    // The tile cache takes these three in world units, unlike the cell counts in cfg.
    tc.walkableHeight = s.agentHeight;
    tc.walkableRadius = s.agentRadius;
    tc.walkableClimb = s.agentMaxClimb;
    tc.maxSimplificationError = 1.3f;
    tc.maxTiles = tw * th * kExpectedLayersPerTile;
    tc.maxObstacles = kMaxCarves;
    m.cache = dtAllocTileCache();
    if (!m.cache || dtStatusFailed(m.cache->init(&tc, &m.alloc, &m.compressor, &m.process)))
        return nullptr;

    auto bake = std::make_shared<NavBake>();
    bake->settings = s;
    bake->bmin = data->bmin_;
    bake->bmax = data->bmax_;
    bake->maxAgentRadius = m.maxAgentRadius;
    bake->cacheParams = tc;

    // A polygon reference has 32 bits, and Detour wants at least ten for its salt, so tile and
    // polygon indices share 22. For 36 cache tiles this gives 64 tiles, 6 bits, and up to 65536
    // polygons per tile.
    const unsigned tiles = NextPow2(static_cast<unsigned>(tc.maxTiles));
    const int tileBits = std::min(Log2(tiles), 14);
    dtNavMeshParams np;
    std::memset(&np, 0, sizeof np);
    // The cache and the mesh share origin and tile size, so a tile's coordinates mean the same
    // square in both.
    dtVcopy(np.orig, bmin);
    np.tileWidth = static_cast<float>(cfg.tileSize) * cfg.cs;
    np.tileHeight = np.tileWidth;
    np.maxTiles = 1 << tileBits;
    np.maxPolys = 1 << (22 - tileBits);
    bake->meshParams = np;
    m.mesh = dtAllocNavMesh();
    if (!m.mesh || dtStatusFailed(m.mesh->init(&np)))
        return nullptr;

    // Walkable triangles flat enough to stand on; the rest only take space.
    rcContext ctx(false);
    // Starts as unwalkable because the marking call only writes the triangles that pass the slope
    // test. It judges by the triangle's normal, so the winding matters.
    std::vector<unsigned char> areas(static_cast<size_t>(ntris), RC_NULL_AREA);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, g.verts.data(), nverts, g.tris.data(),
                            ntris, areas.data());
    for (int i = 0; i < ntris; ++i)
        if (!g.walkable[static_cast<size_t>(i)])
            areas[static_cast<size_t>(i)] = RC_NULL_AREA;
    // Each triangle's extent on the ground, to hand each tile only what reaches it.
    std::vector<float> triBounds(static_cast<size_t>(ntris) * 4);
    for (int i = 0; i < ntris; ++i) {
        float* b = &triBounds[static_cast<size_t>(i) * 4];
        // Order is min x, min z, max x, max z. The inverted start lets the first vertex set all
        // four.
        b[0] = b[1] = 1e30f;
        b[2] = b[3] = -1e30f;
        for (int k = 0; k < 3; ++k) {
            const float* v =
                &g.verts[static_cast<size_t>(g.tris[static_cast<size_t>(i * 3 + k)]) * 3];
            b[0] = std::min(b[0], v[0]);
            b[1] = std::min(b[1], v[2]);
            b[2] = std::max(b[2], v[0]);
            b[3] = std::max(b[3], v[2]);
        }
    }

    // Each tile is rasterised on its own, so tiles are built side by side and their layers
    // added to the cache in tile order afterwards: the same cache as one tile after another.
    struct TileOut {
        // Set at the start of the real work and cleared at its end, so each early return in
        // between reports a failure.
        bool failed = false;
        // Owned here as raw pointers until the cache takes them or the merge loop frees them.
        std::vector<std::pair<unsigned char*, int>> blobs;
    };
    // One slot per tile, sized before the threads start, so each worker writes only its own
    // element and needs no lock.
    std::vector<TileOut> outs(static_cast<size_t>(tw) * static_cast<size_t>(th));
    const float tileWorld = static_cast<float>(cfg.tileSize) * cfg.cs;
    const float border = static_cast<float>(cfg.borderSize) * cfg.cs;
    RawLayers& compressor = m.compressor;
    // Runs on several threads at once. It only reads the geometry, areas and bounds, writes only
    // to its arguments, and may share the compressor because that has no state.
    auto buildTile = [&](int tx, int ty, rcContext& tctx, std::vector<int>& tileTris,
                         std::vector<unsigned char>& tileAreas, TileOut& out) {
        // With 48 cells of 0.25 a tile is 12 units wide and a border of 5 cells is 1.25, so tile 1
        // spans 10.75 to 25.25 from the origin: the 58 cells of cfg.width.
        float tbmin[3] = {bmin[0] + static_cast<float>(tx) * tileWorld - border, bmin[1],
                          bmin[2] + static_cast<float>(ty) * tileWorld - border};
        float tbmax[3] = {bmin[0] + static_cast<float>(tx + 1) * tileWorld + border, bmax[1],
                          bmin[2] + static_cast<float>(ty + 1) * tileWorld + border};
        tileTris.clear();
        tileAreas.clear();
        for (int i = 0; i < ntris; ++i) {
            const float* b = &triBounds[static_cast<size_t>(i) * 4];
            if (b[0] > tbmax[0] || b[2] < tbmin[0] || b[1] > tbmax[2] || b[3] < tbmin[2])
                continue;
            for (int k = 0; k < 3; ++k)
                tileTris.push_back(g.tris[static_cast<size_t>(i * 3 + k)]);
            // Unwalkable triangles are passed on too: they must still fill space, so that walls
            // block and low ceilings count.
            tileAreas.push_back(areas[static_cast<size_t>(i)]);
        }
        // A tile nothing reaches is not a failure; it just contributes no layers.
        if (tileAreas.empty())
            return;
        out.failed = true;
        TileBuffers t;
        if (!t.solid || !t.compact || !t.layers)
            return;
        if (!rcCreateHeightfield(&tctx, *t.solid, cfg.width, cfg.height, tbmin, tbmax, cfg.cs,
                                 cfg.ch))
            return;
        if (!rcRasterizeTriangles(&tctx, g.verts.data(), nverts, tileTris.data(), tileAreas.data(),
                                  static_cast<int>(tileAreas.size()), *t.solid, cfg.walkableClimb))
            return;
        // This filter can make spans walkable again, while the two after it only take walkable
        // spans away. Run later, it could bring back ledges they had removed.
        rcFilterLowHangingWalkableObstacles(&tctx, cfg.walkableClimb, *t.solid);
        rcFilterLedgeSpans(&tctx, cfg.walkableHeight, cfg.walkableClimb, *t.solid);
        rcFilterWalkableLowHeightSpans(&tctx, cfg.walkableHeight, *t.solid);
        // Erosion pulls the walkable area back by the agent's radius, so an agent's centre may go
        // right up to the edge of the mesh. It must come before the layers are cut from the
        // result.
        if (!rcBuildCompactHeightfield(&tctx, cfg.walkableHeight, cfg.walkableClimb, *t.solid,
                                       *t.compact) ||
            !rcErodeWalkableArea(&tctx, cfg.walkableRadius, *t.compact) ||
            !rcBuildHeightfieldLayers(&tctx, *t.compact, cfg.borderSize, cfg.walkableHeight,
                                      *t.layers))
            return;
        // Layers beyond the cap are left out without failing the tile.
        for (int i = 0; i < std::min(t.layers->nlayers, kMaxLayersPerTile); ++i) {
            const rcHeightfieldLayer& layer = t.layers->layers[i];
            dtTileCacheLayerHeader header;
            std::memset(&header, 0, sizeof header);
            header.magic = DT_TILECACHE_MAGIC;
            header.version = DT_TILECACHE_VERSION;
            header.tx = tx;
            header.ty = ty;
            header.tlayer = i;
            dtVcopy(header.bmin, layer.bmin);
            dtVcopy(header.bmax, layer.bmax);
            header.width = static_cast<unsigned char>(layer.width);
            header.height = static_cast<unsigned char>(layer.height);
            header.minx = static_cast<unsigned char>(layer.minx);
            header.maxx = static_cast<unsigned char>(layer.maxx);
            header.miny = static_cast<unsigned char>(layer.miny);
            header.maxy = static_cast<unsigned char>(layer.maxy);
            header.hmin = static_cast<unsigned short>(layer.hmin);
            header.hmax = static_cast<unsigned short>(layer.hmax);
            unsigned char* blob = nullptr;
            int size = 0;
            // The blob is one dtAlloc block with header and layer data. If a later layer fails,
            // the blobs already collected stay in out and are freed by the merge loop.
            if (dtStatusFailed(dtBuildTileCacheLayer(&compressor, &header, layer.heights,
                                                     layer.areas, layer.cons, &blob, &size)))
                return;
            out.blobs.emplace_back(blob, size);
        }
        out.failed = false;
    };
    // Tiles are numbered row by row: in a grid 3 wide, index 7 is tx 1, ty 2. The context and
    // scratch lists are local to each call, so threads never share them.
    ParallelFor(outs.size(), kBakeThreads, [&](size_t k) {
        rcContext tctx(false);
        std::vector<int> tileTris;
        std::vector<unsigned char> tileAreas;
        buildTile(static_cast<int>(k % static_cast<size_t>(tw)),
                  static_cast<int>(k / static_cast<size_t>(tw)), tctx, tileTris, tileAreas,
                  outs[k]);
    });
    bool failed = false;
    for (TileOut& out : outs) {
        // Checked before the tile's own blobs, so a failed tile's layers are freed as well. Layers
        // added before the failure go with the cache.
        failed |= out.failed;
        for (auto& [blob, size] : out.blobs) {
            if (failed) {
                dtFree(blob);
                continue;
            }
            if (dtStatusFailed(m.cache->addTile(blob, size, DT_COMPRESSEDTILE_FREE_DATA, nullptr)))
                dtFree(blob);  // more layers than the cache holds: the rest are dropped
        }
    }
    if (failed)
        return nullptr;
    // Runs after the layers are in the cache, since it makes one mesh tile from each stored layer
    // with polygons at that grid position.
    for (int ty = 0; ty < th; ++ty)
        for (int tx = 0; tx < tw; ++tx)
            m.cache->buildNavMeshTilesAt(tx, ty, m.mesh);
    if (data->polygonCount() == 0)
        return nullptr;

    // Both were filled from empty, so index order is the order the tiles came in.
    for (int i = 0; i < m.cache->getTileCount(); ++i)
        if (const dtCompressedTile* t = m.cache->getTile(i); t && t->data)
            bake->layers.emplace_back(t->data, t->data + t->dataSize);
    // Unused slots have no header and are skipped. The cast selects the public const getTile, as
    // the non-const overload is private. Bytes are copied because the working mesh is destroyed on
    // return.
    for (int i = 0; i < m.mesh->getMaxTiles(); ++i)
        if (const dtMeshTile* t = static_cast<const dtNavMesh*>(m.mesh)->getTile(i);
            t && t->header && t->data)
            bake->tiles.emplace_back(t->data, t->data + t->dataSize);
    return bake;
}

int NavMeshData::polygonCount() const {
    const dtNavMesh* mesh = impl_->mesh;
    int n = 0;
    for (int i = 0; i < mesh->getMaxTiles(); ++i)
        if (const dtMeshTile* t = mesh->getTile(i); t && t->header)
            n += t->header->polyCount;
    return n;
}

// Counts mesh tiles, not grid squares: two floors above each other in one square are separate
// layers and count twice.
int NavMeshData::tileCount() const {
    const dtNavMesh* mesh = impl_->mesh;
    int n = 0;
    for (int i = 0; i < mesh->getMaxTiles(); ++i)
        if (const dtMeshTile* t = mesh->getTile(i); t && t->header)
            ++n;
    return n;
}

// Detour can report success and still find nothing in the box, which shows as a zero reference, so
// both are checked.
std::optional<Vec3> NavMeshData::Nearest(const Vec3& position, const Vec3& halfExtents) const {
    float p[3], ext[3], out[3];
    Copy(p, position);
    Copy(ext, halfExtents);
    dtPolyRef ref = 0;
    if (dtStatusFailed(impl_->query->findNearestPoly(p, ext, &impl_->filter, &ref, out)) || !ref)
        return std::nullopt;
    return ToVec(out);
}

// Only queues the obstacle; the mesh changes when UpdateTiles runs. Detour takes the position as
// the base of a cylinder but the centre of a box, and the yaw in radians. Returns nullopt when the
// obstacle slots or the request queue are full.
std::optional<std::uint32_t> NavMeshData::AddCarve(const NavCarve& c) {
    dtObstacleRef ref = 0;
    float pos[3];
    Copy(pos, c.position);
    dtStatus status;
    if (c.kind == NavCarve::Kind::Cylinder) {
        status = impl_->cache->addObstacle(pos, c.radius, c.height, &ref);
    } else {
        float half[3];
        Copy(half, c.halfExtents);
        status = impl_->cache->addBoxObstacle(pos, half, c.yaw, &ref);
    }
    if (dtStatusFailed(status) || !ref)
        return std::nullopt;
    return ref;
}

// Queued like the adding, so the ground comes back only after UpdateTiles. False means the request
// was not taken.
bool NavMeshData::RemoveCarve(std::uint32_t id) {
    return !dtStatusFailed(impl_->cache->removeObstacle(id));
}

// Each pass rebuilds at most one tile, so maxTiles bounds the work per call. Call it again while
// it returns false; with maxTiles at 0 it does nothing and returns false.
bool NavMeshData::UpdateTiles(int maxTiles) {
    bool upToDate = false;
    for (int i = 0; i < maxTiles && !upToDate; ++i)
        if (dtStatusFailed(impl_->cache->update(0, impl_->mesh, &upToDate)))
            break;
    return upToDate;
}

// The index stays the same until RemoveAgent, even when the crowd grows. Returns -1 if a larger
// crowd cannot be made, with the old one left in place.
int NavMeshData::AddAgent(const Vec3& position, const NavAgentParams& params) {
    Impl& m = *impl_;
    const dtCrowdAgentParams p = ToCrowd(params);
    float pos[3];
    Copy(pos, position);
    int index = m.crowd->addAgent(pos, &p);
    if (index >= 0)
        return index;
    // Full: a crowd twice the size takes every agent at its old index (free slots are filled
    // and emptied again), with its velocity and target; paths are searched anew.
    const int old = crowdCapacity_;
    dtCrowd* grown = m.MakeCrowd(old * 2);
    if (!grown)
        return -1;
    for (int i = 0; i < old; ++i) {
        const dtCrowdAgent* a = m.crowd->getAgent(i);
        if (!a->active) {
            grown->addAgent(pos, &p);
            continue;
        }
        // Slots are filled in order, so j equals i, and indices held by callers remain valid.
        const int j = grown->addAgent(a->npos, &a->params);
        dtCrowdAgent* b = grown->getEditableAgent(j);
        // A new agent starts at rest; without this, growing the crowd would stop moving agents for
        // a moment.
        dtVcopy(b->vel, a->vel);
        if (a->targetState != DT_CROWDAGENT_TARGET_NONE &&
            a->targetState != DT_CROWDAGENT_TARGET_FAILED &&
            a->targetState != DT_CROWDAGENT_TARGET_VELOCITY)
            grown->requestMoveTarget(j, a->targetRef, a->targetPos);
    }
    for (int i = 0; i < old; ++i)
        if (!m.crowd->getAgent(i)->active)
            grown->removeAgent(i);
    // Swapped only once the new crowd is complete. Pointers to agents of the old crowd are dead
    // from here on.
    dtFreeCrowd(m.crowd);
    m.crowd = grown;
    crowdCapacity_ = old * 2;
    // The old slots were full, so the new agent takes the first added one: index 128 when growing
    // from 128.
    return m.crowd->addAgent(pos, &p);
}

// The freed index may be handed out again by the next AddAgent.
void NavMeshData::RemoveAgent(int index) {
    impl_->crowd->removeAgent(index);
}

// Leaves position and target alone. As avoidance flags depend on the speed, setting it to 0 drops
// them and raising it again restores them.
void NavMeshData::SetParams(int index, const NavAgentParams& params) {
    const dtCrowdAgentParams p = ToCrowd(params);
    impl_->crowd->updateAgentParameters(index, &p);
}

bool NavMeshData::SetTarget(int index, const Vec3& target, const Vec3& halfExtents) {
    float t[3], ext[3];
    Copy(t, target);
    Copy(ext, halfExtents);
    return impl_->RequestTarget(index, t, ext);
}

void NavMeshData::ResetTarget(int index) {
    impl_->crowd->resetMoveTarget(index);
}

// Moves through the corridor rather than writing the position, so the agent stays on the mesh,
// slides along walls and keeps its path. Agents that are not walking on the mesh are ignored.
void NavMeshData::MoveBy(int index, const Vec3& offset) {
    Impl& m = *impl_;
    dtCrowdAgent* ag = m.crowd->getEditableAgent(index);
    if (!ag || !ag->active || ag->state != DT_CROWDAGENT_STATE_WALKING)
        return;
    float to[3];
    Copy(to, ToVec(ag->npos) + offset);
    if (ag->corridor.movePosition(to, m.query, &m.filter)) {
        dtVcopy(ag->npos, ag->corridor.getPos());
        // The cached wall segments belong to the old place; resetting makes the crowd collect them
        // again.
        ag->boundary.reset();
    }
}

// Places a walking agent as near to the position as the surface allows and stops it. The target is
// kept, so a later UpdateCrowd steers towards it again if the agent's speed permits.
void NavMeshData::Hold(int index, const Vec3& position) {
    Impl& m = *impl_;
    dtCrowdAgent* ag = m.crowd->getEditableAgent(index);
    if (!ag || !ag->active)
        return;
    if (ag->state == DT_CROWDAGENT_STATE_WALKING) {
        float to[3];
        Copy(to, position);
        if (ag->corridor.movePosition(to, m.query, &m.filter))
            dtVcopy(ag->npos, ag->corridor.getPos());
    }
    // Actual, adjusted and desired velocity are cleared together, so no part of the old motion
    // carries over.
    dtVset(ag->vel, 0, 0, 0);
    dtVset(ag->nvel, 0, 0, 0);
    dtVset(ag->dvel, 0, 0, 0);
}

// A free slot or a bad index gives the default state. A pending request already counts as having a
// target.
NavAgentState NavMeshData::Agent(int index) const {
    const dtCrowdAgent* ag = impl_->crowd->getAgent(index);
    NavAgentState s;
    if (!ag || !ag->active)
        return s;
    s.position = ToVec(ag->npos);
    s.velocity = ToVec(ag->vel);
    s.onMesh = ag->state == DT_CROWDAGENT_STATE_WALKING;
    s.hasTarget = ag->targetState != DT_CROWDAGENT_TARGET_NONE &&
                  ag->targetState != DT_CROWDAGENT_TARGET_FAILED;
    s.pending = Pending(ag->targetState);
    // Once the path is found this is where it really ends, which for a partial path is short of
    // the target.
    s.pathEnd = s.pending ? ToVec(ag->targetPos) : ToVec(ag->corridor.getTarget());
    return s;
}

// Searches the corners of the whole corridor and measures in three dimensions. Returns nullopt
// until a path is ready, so a pending target is not mistaken for distance 0.
std::optional<float> NavMeshData::RemainingDistance(int index) const {
    const Impl& m = *impl_;
    const dtCrowdAgent* ag = m.crowd->getAgent(index);
    if (!ag || !ag->active || ag->targetState != DT_CROWDAGENT_TARGET_VALID)
        return std::nullopt;
    float points[kMaxStraightPath * 3];
    int count = 0;
    const dtPathCorridor& c = ag->corridor;
    if (dtStatusFailed(m.query->findStraightPath(ag->npos, c.getTarget(), c.getPath(),
                                                 c.getPathCount(), points, nullptr, nullptr, &count,
                                                 kMaxStraightPath)) ||
        count == 0)
        return std::nullopt;
    // The first point is the agent's own position. Points (0,0,0), (3,0,4) and (3,0,10) give 5 + 6
    // = 11.
    float length = 0;
    for (int i = 1; i < count; ++i)
        length += dtVdist(&points[(i - 1) * 3], &points[i * 3]);
    // A path with more corners than fit: the rest as the crow flies.
    length += dtVdist(&points[(count - 1) * 3], c.getTarget());
    return length;
}

// Uses the few corners the crowd stored in its last update, without a search, and measures on the
// ground plane only. Returns nullopt while the path's end is not among them.
std::optional<float> NavMeshData::DistanceToEndInSight(int index) const {
    const dtCrowdAgent* ag = impl_->crowd->getAgent(index);
    if (!ag || !ag->active || ag->targetState != DT_CROWDAGENT_TARGET_VALID)
        return std::nullopt;
    // Corners very close to the agent are dropped, so near the end none may be left; the direct
    // distance then serves.
    if (ag->ncorners == 0)
        return std::sqrt(dtVdist2DSqr(ag->npos, ag->corridor.getTarget()));
    // Only the last stored corner can be the path's end; without the flag, more path follows
    // beyond it.
    if (!(ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END))
        return std::nullopt;
    float length = std::sqrt(dtVdist2DSqr(ag->npos, &ag->cornerVerts[0]));
    for (int i = 1; i < ag->ncorners; ++i)
        length += std::sqrt(dtVdist2DSqr(&ag->cornerVerts[(i - 1) * 3], &ag->cornerVerts[i * 3]));
    return length;
}

// Handles path requests, steering and movement in one step. It also checks paths against the
// current mesh, so agents react here to tiles that UpdateTiles has replaced.
void NavMeshData::UpdateCrowd(float dt) {
    impl_->crowd->update(dt, nullptr);
}

}  // namespace cf
