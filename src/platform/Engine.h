#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Notices.h"
#include "platform/ParticleBursts.h"
#include "platform/Preferences.h"
#include "platform/Random.h"
#include "platform/RoutineScheduler.h"
#include "platform/Scene.h"
#include "platform/Screen.h"
#include "platform/Services.h"
#include "platform/Storage.h"
#include "platform/TemplateLibrary.h"
#include "platform/Time.h"
#include "platform/Trace.h"
#include "platform/nav/NavigationWorld.h"
#include "platform/physics/PhysicsWorld.h"

namespace cf {

class AssetFiles;

// Everything one running game owns, and the frame loop. One engine is current at a time; game
// code reaches it through the static accessors (Time, Random, Debug, Instance lookups). A new
// engine is current until it ends (engines nest); an engine is current again while its own frame
// runs and while a routine or delayed call of its behaviours is started, so that code reads its
// own clock and scene whichever engine was current before.
class Engine {
  public:
    // Makes an engine current for the scope's life.
    class Scope {
      public:
        explicit Scope(Engine& engine);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

      private:
        Engine& engine_;
    };

    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Current();
    static bool HasCurrent();

    // One frame of the loop, in the documented order.
    void Frame(double realFrameTime);
    void SetPaused(bool paused);
    void SetFocus(bool focused);

    // Seed of a new clock-seeded generator: the wall clock, or in a seeded run the frame counter.
    std::uint32_t ClockSeed() const;
    void SetDeterministic(std::uint32_t seed);

    // The assets this game reads its data, models, sounds and font from, set up once before
    // the content loads (a folder by default, in memory in tests); none until then.
    const AssetFiles& assets() const { return *assets_; }
    const std::shared_ptr<const AssetFiles>& sharedAssets() const { return assets_; }
    void SetAssets(std::shared_ptr<const AssetFiles> assets);

    // Hooks the backends install.
    std::function<void(float)> physicsStep;
    std::function<void()> render;
    // Text typed into the debug panel's field, when a panel is in the scene.
    std::function<void(const std::string&)> debugPanelInput;

    Trace trace;
    Log log{trace};
    Time time;
    Random random;
    Notices notices{trace};
    Storage storage{log, trace, &notices};
    Preferences prefs{storage};
    Input input;
    Screen screen;
    Services services;
    RoutineScheduler routines{log};
    TemplateLibrary templates;
    ParticleBursts bursts;  // look alone: sparks and fireworks, outside the scene
    // Before the scene, so colliders leaving with the scene find it still there.
    PhysicsWorld physics;
    // Before the scene too: agents, surfaces and obstacles leave it as the scene clears.
    NavigationWorld navigation;
    Scene scene{*this};

  private:
    std::shared_ptr<const AssetFiles> assets_;
    bool deterministic_ = false;
    std::uint32_t seed_ = 0;
};

}  // namespace cf
