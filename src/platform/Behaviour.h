#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Routine.h"

namespace cf {

class Collider;
class Engine;

// A script component with the lifecycle calls of the frame loop, timed routines and delayed
// calls by method name.
class Behaviour : public Component {
  public:
    ~Behaviour() override = default;

    void SetEnabled(bool value) override;
    Behaviour* AsBehaviour() override { return this; }

    // Lifecycle, called by the scene.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // The default marks the behaviour as one the frame need not visit: most objects' behaviours
    // have nothing to do each frame.
    virtual void Update() { updates_ = false; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider&) {}
    // The default answer marks the behaviour as deaf to stays: a crowd's members touch each
    // other every step, and almost nothing listens.
    virtual void OnTriggerStay(Collider&) { hearsStay_ = false; }
    virtual void OnTriggerExit(Collider&) {}
    virtual void OnApplicationPause(bool) {}
    virtual void OnApplicationFocus(bool) {}

    // The engine that owns this behaviour (through its scene), whichever engine is current.
    Engine& engine() const;

    // Routines and delayed calls run on the owning engine's scheduler.
    RoutineHandle StartCoroutine(Routine routine);
    void StopCoroutine(const RoutineHandle& handle);
    void StopAllCoroutines();

    // Calls the method registered under this name after the given seconds of game time.
    void Invoke(const std::string& methodName, float seconds);
    void CancelInvoke(const std::string& methodName = "");
    bool IsInvoking(const std::string& methodName) const;
    // Runs a registered method now; false when the name is not registered or the argument
    // does not suit it (a method without argument takes none; one with takes exactly one).
    bool CallMethod(const std::string& methodName);
    bool CallMethod(const std::string& methodName, const std::string& argument);
    std::vector<std::string> MethodNames() const override;

    bool started() const { return started_; }
    bool awoken() const { return awoken_; }
    // False once the default OnTriggerStay ran: the type does not handle stays.
    bool hearsStay() const { return hearsStay_; }

  protected:
    Behaviour() = default;
    // Makes a method callable by name (delayed calls, HUD buttons, script commands).
    void RegisterMethod(const std::string& name, std::function<void()> fn);
    // A method with one argument given as text; it returns false when the text does not parse.
    void RegisterMethod(const std::string& name, std::function<bool(const std::string&)> fn);

  private:
    friend class Scene;
    // The flags the frame and the contacts read of every behaviour come first, beside the
    // component's own, so a skipped behaviour costs one cache line.
    bool awoken_ = false;
    bool hearsStay_ = true;
    bool updates_ = true;  // false once the default Update ran: the type has none
    bool started_ = false;
    bool startQueued_ = false;
    bool onEnableCalled_ = false;  // OnEnable ran and OnDisable has not yet answered it
    size_t sceneSlot_ = 0;         // where the scene's update list holds it
    std::map<std::string, std::function<void()>> methods_;
    std::map<std::string, std::function<bool(const std::string&)>> argMethods_;
};

}  // namespace cf
