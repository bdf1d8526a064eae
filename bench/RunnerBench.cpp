// One frame of the runner part, headless: a crowd running down the shipped track rig through
// moving traps and spinning coins, with contacts, recruits' joins, deaths and payments included.
// BM_FullFrame adds the renderer's walk of the scene (no GL) to what BM_RunnerFrame measures.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchEngine.h"
#include "FrameTimes.h"
#include "bots/PlayerBot.h"
#include "core/GameManager.h"
#include "core/GameUI.h"
#include "persistence/GameData.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Math3D.h"
#include "platform/Spline.h"
#include "platform/gles/WorldScene.h"
#include "runner/BotsController.h"
#include "runner/Coin.h"

namespace cf {
namespace {

constexpr int kTraps = 100;
constexpr int kCoins = 300;
const int kFrames = BenchFrames();

const char* const kTrapTemplates[] = {
    "templates/runner/trap_saw.json",           "templates/runner/trap_hammer.json",
    "templates/runner/trap_patrol.json",        "templates/runner/trap_orbit.json",
    "templates/runner/trap_spinner_orbit.json",
};

void Untag(Transform& t) {
    if (t.gameObject().CompareTag(GameData::Trap))
        t.gameObject().tag = "Untagged";
    for (Transform* c : t.children())
        Untag(*c);
}

struct RunnerWorld {
    RunnerWorld(int crowdSize, bool lethal) : crowdSize_(crowdSize) {
        if (!bench.loaded)
            return;
        // Past the levels whose drag hint pauses the game.
        e.scene.CreateObject("GameData")->AddComponent<GameData>()->userData.level = 3;
        e.scene.CreateObject("GameManager")->AddComponent<GameManager>();
        e.scene.CreateObject("Canvas")->AddComponent<GameUI>();

        GameObject* level = e.scene.CreateObject("Level");
        GameObject* rig = e.scene.Spawn(*e.templates.Find("templates/runner/runner_rig.json"),
                                        &level->transform());
        crowd = rig->GetComponent<BotsController>();
        // A long straight track, so the crowd runs for the whole measurement.
        rig->transform().Find("Path")->gameObject().GetComponent<Spline>()->points = {
            Vec3(0, 0, 0), Vec3(0, 0, 250), Vec3(0, 0, 500)};
        EnterCrowd();
        for (int i = 0; i < kTraps; ++i) {
            const Template* t = e.templates.Find(kTrapTemplates[i % 5]);
            const float x = static_cast<float>((i % 3) - 1) * 2.5f;
            GameObject* trap = e.scene.Spawn(*t, Vec3(x, 0, 12 + 4.0f * static_cast<float>(i)),
                                             math::Identity(), &level->transform());
            // Harmless traps still touch the crowd every step; only nobody dies.
            if (!lethal)
                Untag(trap->transform());
        }
        const Template* coin = e.templates.Find("templates/runner/coin.json");
        for (int i = 0; i < kCoins; ++i) {
            const float x = static_cast<float>((i % 5) - 2) * 1.2f;
            e.scene.Spawn(*coin, Vec3(x, 0, 5 + 1.2f * static_cast<float>(i)), math::Identity(),
                          &level->transform());
        }
        for (int i = 0; i < 20; ++i)  // the crowd reaches its slots
            e.Frame(1.0 / 60);
        crowd->ActiveMove();
        ok = true;
    }
    // The crowd is entered as members and laid out once; a join at a time would re-lay the
    // whole crowd out once per member.
    void EnterCrowd() {
        Transform* box = &crowd->botsCountObj->transform();
        const Template* fighter = e.templates.Find("templates/bots/fighter_0.json");
        PlayerBot* last = nullptr;
        for (int i = 0; i < crowdSize_; ++i) {
            last = e.scene.Spawn(*fighter, box)->GetComponent<PlayerBot>();
            last->isAddToList = true;
            last->gameObject().tag = GameData::BotPlayer;
            crowd->mainListBotsCount.emplace_back(last);
        }
        if (last)
            crowd->UpdateBotsPositionsInCircle(last);
    }
    int Coins() const {
        int n = 0;
        for (const auto& o : e.scene.objects())
            n += o->GetComponent<Coin>() ? 1 : 0;
        return n;
    }

    int crowdSize_;
    BenchEngine bench;
    Engine& e = bench.e;
    BotsController* crowd = nullptr;
    bool ok = false;
};

void Counters(benchmark::State& state, const RunnerWorld& w, int coinsBefore) {
    state.counters["crowd_left"] = static_cast<double>(w.crowd->mainListBotsCount.size());
    state.counters["coins_taken"] = static_cast<double>(coinsBefore - w.Coins());
    // Zero would mean the crowd never touched anything, and the figure measures nothing.
    state.counters["contact_pairs"] = static_cast<double>(w.e.physics.contactCount());
    state.counters["objects"] = static_cast<double>(w.e.scene.objects().size());
}

void BM_RunnerFrame(benchmark::State& state) {
    RunnerWorld w(static_cast<int>(state.range(0)), state.range(1) != 0);
    if (!w.ok) {
        state.SkipWithError("assets did not load");
        return;
    }
    const int coinsBefore = w.Coins();
    double crowd = 0;
    FrameTimes times;
    for (auto _ : state) {
        const auto start = FrameTimes::Clock::now();
        w.e.Frame(1.0 / 60);
        state.SetIterationTime(times.Add(start));
        crowd += static_cast<double>(w.crowd->mainListBotsCount.size());
    }
    times.Report(state);
    Counters(state, w, coinsBefore);
    // Lethal traps thin the crowd as it runs: the size it had on average is what was measured.
    state.counters["crowd_mean"] = crowd / static_cast<double>(state.iterations());
}
// Arguments: the crowd at the start, and whether the traps kill (1) or only touch (0). Dead
// members are not replaced: a crowd kept at its size by recruits made up between frames dies
// into the traps without end, far beyond what any level kills, and one run took minutes.
BENCHMARK(BM_RunnerFrame)
    ->ArgNames({"crowd_at_start", "lethal"})
    ->ArgsProduct({{100, 250, 500}, {1, 0}})
    ->Iterations(kFrames)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// A whole runner frame as the player gets it: the simulation (coins taken and the profile
// saved each time) and the renderer's walk of the scene, with the camera behind the crowd. The
// traps touch but do not kill, so the crowd keeps its size.
void BM_FullFrame(benchmark::State& state) {
    RunnerWorld w(static_cast<int>(state.range(0)), false);
    if (!w.ok) {
        state.SkipWithError("assets did not load");
        return;
    }
    GameObject* cam = w.e.scene.CreateObject("Main Camera");
    cam->tag = "MainCamera";
    const Camera* camera = cam->AddComponent<Camera>();
    cam->transform().SetLocalRotation(math::Euler(45, 0, 0));
    const int coinsBefore = w.Coins();
    const auto savesBefore = w.e.storage.changes();
    WorldFrame frame;
    FrameTimes whole, sim, walk;
    // The first walk finds every drawn object's components: a cold frame, apart from the rest.
    double walkFirst = -1;
    for (auto _ : state) {
        cam->transform().SetLocalPosition(w.crowd->botsCountObj->transform().position() +
                                          Vec3(0, 12, -10));
        const auto start = FrameTimes::Clock::now();
        w.e.Frame(1.0 / 60);
        sim.Add(start);
        const auto walkStart = FrameTimes::Clock::now();
        CollectWorld(w.e.scene, w.e.templates.art(), *camera, 720.0f / 1280.0f,
                     static_cast<float>(w.e.time.clock), frame);
        benchmark::DoNotOptimize(frame.instances.data());
        const double walked = walk.Add(walkStart);
        if (walkFirst < 0)
            walkFirst = walked * 1e3;
        state.SetIterationTime(whole.Add(start));
    }
    whole.Report(state);
    sim.Report(state, "sim_");
    walk.Report(state, "walk_");
    state.counters["walk_first_ms"] = walkFirst;
    Counters(state, w, coinsBefore);
    state.counters["saves"] = static_cast<double>(w.e.storage.changes() - savesBefore);
    state.counters["instances"] = static_cast<double>(frame.instances.size());
}
// Argument: crowd size.
BENCHMARK(BM_FullFrame)
    ->ArgNames({"crowd"})
    ->Arg(100)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Iterations(kFrames)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cf
