// Cost of the frame loop itself: many behaviours with per-frame calls and waiting routines.
#include <benchmark/benchmark.h>

#include "platform/Behaviour.h"
#include "platform/Engine.h"

namespace cf {
namespace {

class Spinner : public Behaviour {
  public:
    float angle = 0;
    void Start() override { StartCoroutine(Pulse()); }
    void Update() override { angle += 1; }
    Routine Pulse() {
        for (;;) {
            co_await WaitSeconds{0.25};
            angle = -angle;
        }
    }
};

void BM_Frame(benchmark::State& state) {
    Engine e;
    e.log.SetEcho(false);
    for (int i = 0; i < state.range(0); ++i) {
        auto* o = e.scene.CreateObject("o");
        o->AddComponent<Spinner>();
    }
    for (auto _ : state)
        e.Frame(1.0 / 60);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Frame)->Arg(100)->Arg(1000)->Arg(10000);

}  // namespace
}  // namespace cf
