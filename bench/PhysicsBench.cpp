// Cost of a frame's physics step in a runner level: a crowd of kinematic trigger capsules
// moving along the track through moving traps and static pickups.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/Engine.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

namespace cf {
namespace {

// Shared by all ContactCounter instances and never reset by them, so a benchmark that reads it has
// to zero it first.
long gReports = 0;

// Sits on the bots and the traps but not on the coins, so a bot meeting a coin is counted from the
// bot's side only. The handlers do nothing but count, which keeps their own cost small beside the
// physics step.
class ContactCounter : public Behaviour {
  public:
    void OnTriggerEnter(Collider&) override { ++gReports; }
    void OnTriggerStay(Collider&) override { ++gReports; }
    void OnTriggerExit(Collider&) override { ++gReports; }
};

constexpr float kTrack = 300;  // metres; everything wraps around so the load stays steady

// Borrowed pointers into the engine's scene: they are good only while that engine and the objects
// live.
struct Level {
    std::vector<Transform*> crowd, movers;
};

// The crowd in ten lanes, moving traps across the track, pickups along it.
Level BuildLevel(Engine& e, int crowdSize) {
    Level level;
    for (int i = 0; i < crowdSize; ++i) {
        GameObject* o = e.scene.CreateObject("bot");
        // Rows of ten, one unit apart: bot 23 stands at x -1.5, z 2. The height 0.9 is half the
        // capsule's 1.8.
        o->transform().SetLocalPosition(
            Vec3(static_cast<float>(i % 10) - 4.5f, 0.9f, static_cast<float>(i / 10)));
        auto* c = o->AddComponent<CapsuleCollider>();
        c->isTrigger = true;
        c->radius = 0.3f;
        c->height = 1.8f;
        o->AddComponent<Rigidbody>()->isKinematic = true;
        o->AddComponent<ContactCounter>();
        level.crowd.push_back(&o->transform());
    }
    for (int i = 0; i < 100; ++i) {
        GameObject* o = e.scene.CreateObject("trap");
        // One trap every 3 units, from z 0 to 297.
        o->transform().SetLocalPosition(Vec3(0, 0.5f, static_cast<float>(i) * kTrack / 100));
        auto* c = o->AddComponent<BoxCollider>();
        c->isTrigger = true;
        c->size = Vec3(1.5f, 1, 0.5f);
        o->AddComponent<ContactCounter>();
        level.movers.push_back(&o->transform());
    }
    for (int i = 0; i < 300; ++i) {
        GameObject* o = e.scene.CreateObject("coin");
        // One coin per unit of track, weaving over seven lanes: coin 10 lies at x 0, z 10.
        o->transform().SetLocalPosition(
            Vec3(static_cast<float>(i % 7) - 3, 0.5f, static_cast<float>(i) * kTrack / 300));
        o->AddComponent<SphereCollider>()->isTrigger = true;
    }
    return level;
}

void BM_CrowdThroughTriggers(benchmark::State& state) {
    Engine e;
    e.log.SetEcho(false);
    const Level level = BuildLevel(e, static_cast<int>(state.range(0)));
    const std::vector<Transform*>& crowd = level.crowd;
    const std::vector<Transform*>& movers = level.movers;
    const float dt = 1.0f / 60;
    float t = 0;
    // The library may call this function several times with different iteration counts; reports
    // left from an earlier call would inflate the ratio below.
    gReports = 0;
    for (auto _ : state) {
        t += dt;
        for (Transform* c : crowd) {
            Vec3 p = c->localPosition();
            // A bot at z 299.95 moves about 0.083 and comes out near 0.033, keeping the overshoot,
            // so spacing survives the wrap.
            p.z = std::fmod(p.z + 5 * dt, kTrack);
            c->SetLocalPosition(p);
        }
        // The index serves as a phase in radians, so neighbouring traps swing out of step, each
        // within 4 units of the centre line.
        for (size_t i = 0; i < movers.size(); ++i)
            movers[i]->SetLocalPosition(Vec3(4 * std::sin(t * 2 + static_cast<float>(i)),
                                             movers[i]->localPosition().y,
                                             movers[i]->localPosition().z));
        e.Frame(dt);
    }
    // A snapshot after the last frame, unlike the reports, which are averaged over the frames.
    state.counters["contact_pairs"] = static_cast<double>(e.physics.contactCount());
    state.counters["reports_per_frame"] =
        benchmark::Counter(static_cast<double>(gReports) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_CrowdThroughTriggers)->Arg(500)->Unit(benchmark::kMicrosecond);

// A pointer's ray cast down into the running level, among its 900 colliders.
void BM_RaycastIntoTheLevel(benchmark::State& state) {
    Engine e;
    e.log.SetEcho(false);
    BuildLevel(e, 500);
    e.Frame(1.0 / 60);
    int hits = 0;
    float z = 0;
    for (auto _ : state) {
        // 300 is not a multiple of 0.37, so each lap starts at a shifted offset: step 810 is near
        // 299.7, step 811 near 0.07.
        z = std::fmod(z + 0.37f, kTrack);
        hits += Physics::Raycast(Vec3(0.2f, 10, z), Vec3(0, -1, 0)).has_value();
    }
    state.counters["hit_ratio"] =
        static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RaycastIntoTheLevel)->Unit(benchmark::kMicrosecond);

// A level switch: the whole level spawned, stepped once and destroyed.
void BM_SpawnStepAndClearLevel(benchmark::State& state) {
    Engine e;
    e.log.SetEcho(false);
    for (auto _ : state) {
        // The returned pointers are dropped; the scene's roots are enough to clear the level.
        BuildLevel(e, static_cast<int>(state.range(0)));
        e.Frame(1.0 / 60);
        for (GameObject* root : e.scene.Roots())
            e.scene.Destroy(root);
        // Kept inside the loop so that the teardown is timed too and finished before the next
        // level is built.
        e.scene.FlushDestroyed();
    }
}
BENCHMARK(BM_SpawnStepAndClearLevel)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace cf
