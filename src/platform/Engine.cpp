#include "platform/Engine.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <vector>

#include "platform/MemoryAssets.h"

namespace cf {

namespace {
// The last is current. An engine enters when it is made and for each scope, and leaves wholly
// when it ends, in whatever order engines end: nothing points at an ended engine.
std::vector<Engine*>& CurrentStack() {
    static std::vector<Engine*> stack;
    return stack;
}
}  // namespace

Engine::Scope::Scope(Engine& engine) : engine_(engine) {
    CurrentStack().push_back(&engine);
}

Engine::Scope::~Scope() {
    auto& stack = CurrentStack();
    auto it = std::find(stack.rbegin(), stack.rend(), &engine_);
    if (it != stack.rend())
        stack.erase(std::next(it).base());
}

Engine::Engine() : assets_(std::make_shared<MemoryAssets>()) {
    CurrentStack().push_back(this);
    scene.SetTemplateLibrary(&templates);
    services.InstallDefaults(storage, trace);
    physicsStep = [this](float frameTime) { physics.Step(frameTime); };
}

void Engine::SetAssets(std::shared_ptr<const AssetFiles> assets) {
    assets_ = assets ? std::move(assets) : std::make_shared<MemoryAssets>();
}

Engine::~Engine() {
    {
        // The scene's last calls (destructors of its components) belong to this engine.
        Scope own(*this);
        scene.Clear();
    }
    auto& stack = CurrentStack();
    stack.erase(std::remove(stack.begin(), stack.end(), this), stack.end());
}

Engine& Engine::Current() {
    if (CurrentStack().empty())
        throw std::logic_error("no engine is running");
    return *CurrentStack().back();
}

bool Engine::HasCurrent() {
    return !CurrentStack().empty();
}

// Frame order:
//  1 clock, 2 input, 3 first activations, 4 physics (and contacts), 5 per-frame calls,
//  6 navigation, 7 routines and delayed calls (then the frame's haptic, if any), 8 deferred
//  destruction, 9 render.
void Engine::Frame(double realFrameTime) {
    Scope own(*this);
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
    if (services.haptics)
        services.hapticThrottle.EndFrame(time.realFrameTime, *services.haptics);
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
