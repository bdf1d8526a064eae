// One frame of the runner part, headless: a crowd running down the shipped track rig through
// moving traps and spinning coins, with contacts, recruits' joins, deaths and payments included.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchEngine.h"
#include "bots/PlayerBot.h"
#include "core/GameManager.h"
#include "core/GameUI.h"
#include "persistence/GameData.h"
#include "platform/Engine.h"
#include "platform/Math3D.h"
#include "platform/Spline.h"
#include "runner/BotsController.h"
#include "runner/Coin.h"

namespace cf {
namespace {

constexpr int kTraps = 100;
constexpr int kCoins = 300;
constexpr int kFrames = 600;  // ten seconds of running at 60 frames per second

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
    RunnerWorld(int crowdSize, bool lethal) {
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
        Transform* box = &crowd->botsCountObj->transform();
        const Template* fighter = e.templates.Find("templates/bots/fighter_0.json");
        // The crowd is entered as members and laid out once; a join at a time would re-lay the
        // whole crowd out once per member.
        PlayerBot* last = nullptr;
        for (int i = 0; i < crowdSize; ++i) {
            last = e.scene.Spawn(*fighter, box)->GetComponent<PlayerBot>();
            last->isAddToList = true;
            last->gameObject().tag = GameData::BotPlayer;
            crowd->mainListBotsCount.emplace_back(last);
        }
        if (last)
            crowd->UpdateBotsPositionsInCircle(last);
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
    int Coins() const {
        int n = 0;
        for (const auto& o : e.scene.objects())
            n += o->GetComponent<Coin>() ? 1 : 0;
        return n;
    }

    BenchEngine bench;
    Engine& e = bench.e;
    BotsController* crowd = nullptr;
    bool ok = false;
};

void BM_RunnerFrame(benchmark::State& state) {
    RunnerWorld w(static_cast<int>(state.range(0)), state.range(1) != 0);
    if (!w.ok) {
        state.SkipWithError("assets did not load");
        return;
    }
    const int coinsBefore = w.Coins();
    for (auto _ : state)
        w.e.Frame(1.0 / 60);
    state.counters["crowd_left"] = static_cast<double>(w.crowd->mainListBotsCount.size());
    state.counters["coins_taken"] = static_cast<double>(coinsBefore - w.Coins());
    // Zero would mean the crowd never touched anything, and the figure measures nothing.
    state.counters["contact_pairs"] = static_cast<double>(w.e.physics.contactCount());
    state.counters["objects"] = static_cast<double>(w.e.scene.objects().size());
}
// Arguments: crowd size, and whether the traps kill (1) or only touch (0).
BENCHMARK(BM_RunnerFrame)
    ->ArgNames({"crowd", "lethal"})
    ->ArgsProduct({{100, 250, 500}, {1, 0}})
    ->Iterations(kFrames)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cf
