#include "platform/Engine.h"

#include <chrono>
#include <stdexcept>

namespace cf {

namespace {
Engine* g_current = nullptr;
}

Engine::Engine() : previous_(g_current) {
    g_current = this;
    scene.SetTemplateLibrary(&templates);
    services.InstallDefaults(storage, trace);
    physicsStep = [this](float frameTime) { physics.Step(frameTime); };
}

Engine::~Engine() {
    scene.Clear();
    g_current = previous_;
}

Engine& Engine::Current() {
    if (!g_current)
        throw std::logic_error("no engine is running");
    return *g_current;
}

bool Engine::HasCurrent() {
    return g_current != nullptr;
}

// Frame order:
//  1 clock, 2 input, 3 first activations, 4 physics (and contacts), 5 per-frame calls,
//  6 navigation, 7 routines and delayed calls, 8 deferred destruction, 9 render.
void Engine::Frame(double realFrameTime) {
    time.Advance(realFrameTime);
    trace.SetFrame(time.frame);
    notices.SetFrame(time.frame);
    input.Sample();
    scene.RunStarts();
    if (physicsStep && time.frameTime > 0)
        physicsStep(static_cast<float>(time.frameTime));
    scene.RunUpdates();
    navigation.Step(static_cast<float>(time.frameTime));
    routines.Tick(time.clock, time.frame);
    scene.FlushDestroyed();
    storage.ReportFlushFailures();
    if (render)
        render();
}

void Engine::SetPaused(bool paused) {
    trace.Emit("app", {{"event", paused ? "pause" : "resume"}});
    scene.BroadcastPause(paused);
}

void Engine::SetFocus(bool focused) {
    trace.Emit("app", {{"event", focused ? "focus" : "unfocus"}});
    scene.BroadcastFocus(focused);
}

std::uint32_t Engine::ClockSeed() const {
    if (deterministic_)
        return seed_ ^ static_cast<std::uint32_t>(time.frame * 2654435761u);
    return static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count() /
                                      1'000'000);
}

void Engine::SetDeterministic(std::uint32_t seed) {
    deterministic_ = true;
    seed_ = seed;
    random.Seed(seed);
}

}  // namespace cf
