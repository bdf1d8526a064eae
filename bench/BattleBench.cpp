// One frame of the battle, headless: both kinds of bots on both sides of the shipped merge
// arena, chasing on its baked navigation mesh, hitting, shooting arrows and striking lightning,
// with shipped health: fighters die, ragdoll and their foes pick new targets. A battle that is
// over is set up anew between frames, so every measured frame is one of a fight.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "BenchEngine.h"
#include "FrameTimes.h"
#include "bots/Bot.h"
#include "core/GameManager.h"
#include "merge/GridSetting.h"
#include "merge/MergeSetting.h"
#include "platform/Engine.h"
#include "platform/Math3D.h"

namespace cf {
namespace {

const int kFrames = BenchFrames();

struct BattleWorld {
    explicit BattleWorld(int perSide) {
        if (!bench.loaded)
            return;
        e.scene.CreateObject("GameManager")->AddComponent<GameManager>();
        GameObject* arena = e.scene.Spawn(*e.templates.Find("templates/merge/merge_arena.json"));
        // The board is one of the arena's children, beside the grids.
        board = arena->GetComponentInChildren<MergeSetting>();
        e.Frame(1.0 / 60);  // the grids register and lay out their cells
        const char* const players[] = {"fighter_2", "shooter_2", "fighter_4", "thor"};
        const char* const enemies[] = {"enemy_fighter_2", "enemy_shooter_2", "enemy_fighter_4",
                                       "enemy_shooter_4"};
        Spawn(perSide, players, *board->PlayerGridSetting, 1, arena->transform());
        Spawn(perSide, enemies, *board->EnemyGridSetting, 15, arena->transform());
        e.Frame(1.0 / 60);
        const auto start = std::chrono::steady_clock::now();
        board->BakedNav();
        bakeMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count();
        GridSetting& p = *board->PlayerGridSetting;
        GridSetting& q = *board->EnemyGridSetting;
        for (const auto& b : p.CountBotsOnGrid)
            b->ActiveMergeFight(q.CountBotsOnGrid, Ref<Component>(&q));
        for (const auto& b : q.CountBotsOnGrid)
            b->ActiveMergeFight(p.CountBotsOnGrid, Ref<Component>(&p));
        for (int i = 0; i < 60; ++i)  // past the start delay, the first shots in the air
            e.Frame(1.0 / 60);
        ok = true;
    }
    // Rows across the arena floor, in front of each grid, under the arena as fighters stand.
    void Spawn(int n, const char* const (&files)[4], GridSetting& grid, float z,
               Transform& parent) {
        for (int i = 0; i < n; ++i) {
            const Template* t =
                e.templates.Find(std::string("templates/bots/") + files[i % 4] + ".json");
            const float x = -11 + static_cast<float>(i % 12) * 2;
            const float row = static_cast<float>(i / 12) * 1.5f;
            GameObject* o = e.scene.Spawn(*t, Vec3(x, 0, 0), math::Identity(), &parent);
            o->transform().SetLocalPosition(Vec3(x, 0, z > 5 ? z + row : z - row));
            grid.CountBotsOnGrid.emplace_back(o->GetComponent<Bot>());
        }
    }
    int Fighters() const {
        return static_cast<int>(board->PlayerGridSetting->CountBotsOnGrid.size() +
                                board->EnemyGridSetting->CountBotsOnGrid.size());
    }
    bool Over() const {
        return board->PlayerGridSetting->CountBotsOnGrid.empty() ||
               board->EnemyGridSetting->CountBotsOnGrid.empty();
    }
    int Arrows() const {
        int n = 0;
        for (const auto& o : e.scene.objects())
            n += o->name == "Arrow" ? 1 : 0;
        return n;
    }

    BenchEngine bench;
    Engine& e = bench.e;
    MergeSetting* board = nullptr;
    double bakeMs = 0;
    bool ok = false;
};

void BM_BattleFrame(benchmark::State& state) {
    const int perSide = static_cast<int>(state.range(0));
    auto w = std::make_unique<BattleWorld>(perSide);
    if (!w->ok) {
        state.SkipWithError("assets did not load");
        return;
    }
    FrameTimes times;
    int battles = 1, deaths = 0, arrows = 0;
    double fighters = 0;
    for (auto _ : state) {
        if (w->Over()) {
            // The old engine goes first: one engine is current at a time.
            w.reset();
            w = std::make_unique<BattleWorld>(perSide);
            ++battles;
        }
        const int before = w->Fighters();
        const auto start = FrameTimes::Clock::now();
        w->e.Frame(1.0 / 60);
        state.SetIterationTime(times.Add(start));
        deaths += before - w->Fighters();
        fighters += w->Fighters();
        arrows += w->Arrows();
    }
    times.Report(state);
    state.counters["bake_ms"] = w->bakeMs;
    state.counters["battles"] = battles;
    state.counters["deaths"] = deaths;
    // Per frame, on average: how big the fight measured was.
    const double frames = static_cast<double>(state.iterations());
    state.counters["fighters"] = fighters / frames;
    state.counters["arrows"] = arrows / frames;
}
// Argument: bots per side.
BENCHMARK(BM_BattleFrame)
    ->ArgNames({"per_side"})
    ->Arg(20)
    ->Arg(100)
    ->Iterations(kFrames)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cf
