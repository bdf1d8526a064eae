// Cost of drawing a crowd: 500 animated bots (skinned figures with weapons, heads and health
// bars), coins and a road at 720 x 1280, off screen, with the shadow map, sky and fog. Reports GL
// draw calls and instanced models per frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "content/ComponentCatalog.h"
#include "content/ContentLoader.h"
#include "platform/Animator.h"
#include "platform/AssetFolder.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Math3D.h"
#include "platform/MeshRenderer.h"
#include "platform/gles/WorldScene.h"
#include "platform/sdl/WindowApp.h"

namespace cf {
namespace {

constexpr int kBots = 500;

// A crowd as the game shows it: the player's camera, a road, bots in rows, a line of coins.
struct CrowdScene {
    Engine engine;
    bool ok = false;

    CrowdScene() {
        engine.log.SetEcho(false);
        engine.screen.width = 720;
        engine.screen.height = 1280;
        RegisterAllComponents();
        std::vector<DataError> errors;
        // The game's assets, so the labels are drawn from the game's font.
        engine.SetAssets(AssetFolder::ForGame(CROWDFORGE_DEFAULT_ASSETS, CROWDFORGE_BUILD_ASSETS));
        if (!ContentLoader().LoadAll(engine.assets(), engine.templates, errors))
            return;
        const Template* bot = engine.templates.Find("templates/bots/bot_body.json");
        const Template* coin = engine.templates.Find("templates/runner/coin.json");
        if (!bot || !coin)
            return;
        GameObject* cam = engine.scene.CreateObject("Main Camera");
        cam->tag = "MainCamera";
        cam->AddComponent<Camera>();
        cam->transform().SetLocalPosition(Vec3(0, 12, -10));
        cam->transform().SetLocalRotation(math::Euler(45, 0, 0));
        GameObject* road = engine.scene.CreateObject("Road");
        road->transform().SetLocalScale(Vec3(8, 0.5f, 200));
        road->AddComponent<MeshRenderer>()->SetMaterial(Material{"Road", Color{}});
        const char* states[] = {"Run", "Fight", "Idle", "Victory"};
        for (int i = 0; i < kBots; ++i) {
            // Packed in front of the camera, all in sight.
            const Vec3 at(-4.3f + 0.45f * static_cast<float>(i % 20), 0.25f,
                          0.5f * static_cast<float>(i / 20));
            GameObject* b = engine.scene.Spawn(*bot, at, Quat(1, 0, 0, 0));
            if (auto* a = b->GetComponent<Animator>())
                a->SetTrigger(states[i % 4]);
            if (Transform* bar = b->transform().Find("HealthBar"); bar && i % 2 == 0)
                bar->gameObject().SetActive(true);
        }
        for (int i = 0; i < 40; ++i)
            engine.scene.Spawn(*coin, Vec3(0, 0.25f, 2.0f * static_cast<float>(i)),
                               Quat(1, 0, 0, 0));
        engine.Frame(1.0 / 60);
        ok = true;
    }
};

void BM_RenderCrowd(benchmark::State& state) {
    CrowdScene scene;
    if (!scene.ok) {
        state.SkipWithError("the shipped assets did not load");
        return;
    }
    std::string why;
    auto shots = ShotRenderer::Open(why);
    if (!shots) {
        state.SkipWithError(("no GL context: " + why).c_str());
        return;
    }
    for (auto _ : state) {
        // Poses change with game time; the scene itself stands still.
        scene.engine.time.clock += 1.0 / 60;
        if (!shots->Draw(scene.engine, why)) {
            state.SkipWithError(why.c_str());
            return;
        }
    }
    const RenderStats s = shots->stats();
    state.counters["draw_calls"] = s.drawCalls;
    state.counters["instances"] = s.instances;
}
BENCHMARK(BM_RenderCrowd)->Unit(benchmark::kMillisecond)->UseRealTime();

// The CPU side alone: walking the scene into posed, batched instances.
void BM_CollectCrowd(benchmark::State& state) {
    CrowdScene scene;
    if (!scene.ok) {
        state.SkipWithError("the shipped assets did not load");
        return;
    }
    WorldFrame frame;
    const Camera* camera = Camera::main();
    for (auto _ : state) {
        scene.engine.time.clock += 1.0 / 60;
        CollectWorld(scene.engine.scene, scene.engine.templates.art(), *camera, 720.0f / 1280.0f,
                     static_cast<float>(scene.engine.time.clock), frame);
        benchmark::DoNotOptimize(frame.instances.data());
    }
    state.counters["draw_calls"] = frame.drawCalls();
    state.counters["instances"] = static_cast<double>(frame.instances.size());
}
BENCHMARK(BM_CollectCrowd)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace cf
