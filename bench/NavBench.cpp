// Cost of navigation in a merge arena: baking its mesh at the start of a battle, a frame of a
// crowd chasing moving targets across it, and an obstacle's cut coming and going.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/Engine.h"
#include "platform/NavMeshAgent.h"
#include "platform/nav/NavMeshObstacle.h"
#include "platform/nav/NavMeshSurface.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"

namespace cf {
namespace {

constexpr int kGround = 8;

void AddBox(Engine& e, GameObject* arena, const Vec3& at, const Vec3& size, int layer,
            float yaw = 0) {
    GameObject* o = e.scene.CreateObject("box", &arena->transform());
    o->layer = layer;
    o->transform().SetLocalPosition(at);
    o->transform().SetLocalRotation(glm::angleAxis(glm::radians(yaw), Vec3(0, 1, 0)));
    o->AddComponent<BoxCollider>()->size = size;
}

// A 30 x 30 floor of nine slabs, walls round it, two stands with steps up to them, a turned
// crate and four pillars.
NavMeshSurface* BuildArena(Engine& e) {
    GameObject* arena = e.scene.CreateObject("arena");
    auto* surface = arena->AddComponent<NavMeshSurface>();
    surface->layerMask = 1 << kGround;
    for (int i = 0; i < 9; ++i)
        AddBox(
            e, arena,
            Vec3(static_cast<float>(i % 3) * 10 - 10, -0.25f, static_cast<float>(i / 3) * 10 - 10),
            Vec3(10, 0.5f, 10), kGround);
    for (const float side : {-1.0f, 1.0f}) {
        AddBox(e, arena, Vec3(side * 15.25f, 1, 0), Vec3(0.5f, 2, 31), 0);
        AddBox(e, arena, Vec3(0, 1, side * 15.25f), Vec3(31, 2, 0.5f), 0);
        AddBox(e, arena, Vec3(side * 10, 0.45f, 11), Vec3(8, 0.9f, 4), kGround);
        AddBox(e, arena, Vec3(side * 10, 0.3f, 8.5f), Vec3(8, 0.6f, 1), kGround);
        AddBox(e, arena, Vec3(side * 10, 0.15f, 7.5f), Vec3(8, 0.3f, 1), kGround);
    }
    AddBox(e, arena, Vec3(0, 0.75f, 0), Vec3(2, 1.5f, 2), 0, 30);
    for (int i = 0; i < 4; ++i) {
        GameObject* o = e.scene.CreateObject("pillar", &arena->transform());
        o->transform().SetLocalPosition(Vec3(i % 2 ? 6.0f : -6.0f, 1.5f, i / 2 ? -6.0f : -10.0f));
        auto* c = o->AddComponent<CapsuleCollider>();
        c->radius = 0.6f;
        c->height = 3;
    }
    return surface;
}

// Arguments: cell size in hundredths of a unit, cells along a tile's side.
void BM_BakeArena(benchmark::State& state) {
    Engine e;
    e.log.SetEcho(false);
    NavMeshSurface* surface = BuildArena(e);
    surface->cellSize = static_cast<float>(state.range(0)) / 100;
    surface->tileSize = static_cast<int>(state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(surface->BuildNavMesh());
    state.counters["polygons"] = surface->polygonCount();
}
BENCHMARK(BM_BakeArena)
    ->Args({20, 64})
    ->Args({15, 64})
    ->Args({10, 64})
    ->Unit(benchmark::kMillisecond);

// Agents in two teams, each chasing a point that circles the arena, given anew every frame as
// the battle does; the whole frame is timed.
void BM_CrowdChase(benchmark::State& state) {
    Engine e;
    e.log.SetEcho(false);
    e.SetDeterministic(5);
    BuildArena(e)->BuildNavMesh();
    const int n = static_cast<int>(state.range(0));
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < n; ++i) {
        GameObject* o = e.scene.CreateObject("bot");
        o->transform().SetLocalPosition(Vec3(static_cast<float>(i % 20) * 1.2f - 11.4f, 0,
                                             static_cast<float>(i / 20) * 1.2f - 12));
        auto* a = o->AddComponent<NavMeshAgent>();
        a->speed = 3.5f;
        a->stoppingDistance = 0.5f;
        agents.push_back(a);
    }
    const float dt = 1.0f / 60;
    float t = 0;
    int onMesh = 0;
    for (auto _ : state) {
        t += dt;
        for (int i = 0; i < n; ++i) {
            const float phase =
                t * 0.4f + (i % 2 ? 3.14159f : 0) + static_cast<float>(i % 7) * 0.1f;
            agents[static_cast<size_t>(i)]->SetDestination(
                Vec3(9 * std::cos(phase), 0, 9 * std::sin(phase)));
        }
        e.Frame(dt);
    }
    for (NavMeshAgent* a : agents)
        onMesh += a->isOnNavMesh();
    state.counters["on_mesh"] = onMesh;
}
BENCHMARK(BM_CrowdChase)->Arg(200)->Unit(benchmark::kMicrosecond);

// A carving obstacle switched on or off, and the frame that rebuilds the tiles it touches.
void BM_CarveToggle(benchmark::State& state) {
    Engine e;
    e.log.SetEcho(false);
    BuildArena(e)->BuildNavMesh();
    GameObject* o = e.scene.CreateObject("gate");
    o->transform().SetLocalPosition(Vec3(4, 1, 4));
    auto* obstacle = o->AddComponent<NavMeshObstacle>();
    obstacle->size = Vec3(3, 2, 1);
    bool on = true;
    for (auto _ : state) {
        on = !on;
        obstacle->SetEnabled(on);
        e.Frame(1.0 / 60);
    }
}
BENCHMARK(BM_CarveToggle)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cf
