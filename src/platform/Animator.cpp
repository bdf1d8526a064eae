/*
 * Steps a figure through its state machine. Setting a trigger or bool records it, marks the
 * animator dirty and calls Advance, which lets Step take at most one transition; Enter then stamps
 * the new state and calls its events on the scene. While dirty_ stays set, Update looks again, so
 * a chain of three states unfolds one state per look. SetTrigger, SetBool and Play call Load
 * first, as the controller may not have been read yet.
 */
#include "platform/Animator.h"

#include <algorithm>
#include <atomic>

#include "platform/AnimatorController.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/Template.h"

namespace cf {

namespace {
bool Contains(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}
void Remove(std::vector<std::string>& v, const std::string& s) {
    v.erase(std::remove(v.begin(), v.end(), s), v.end());
}
}  // namespace

void Animator::SetController(TemplateRef<AnimatorController> file) {
    controller_ = file;
    Load();
    dirty_ = true;
    Advance();
}

void Animator::Load() {
    const Template* t = controller_.get();
    if (t == loadedFrom_)
        return;
    // Recorded before Enter runs the entry state's events: a method called there that sets a
    // trigger here finds the controller already loaded and does not enter the state again.
    loadedFrom_ = t;
    machine_ =
        t ? AnimatorStateMachine::FromJson(t->RootField(typeid(AnimatorController), "stateMachine"))
          : AnimatorStateMachine{};
    // Only the state starts over; triggers and bools set earlier are kept and tested against the
    // new transitions. A controller without states leaves the state name empty.
    Enter(machine_.states.empty() ? std::string() : machine_.states.front());
}

std::uint64_t Animator::NextShown() {
    static std::atomic<std::uint64_t> next{0};
    return ++next;
}

void Animator::Enter(const std::string& stateName) {
    state_ = stateName;
    shown_ = NextShown();
    stateStartTime_ = Engine::HasCurrent() ? Time::time() : 0.0f;
    if (!Engine::HasCurrent())
        return;
    for (const AnimatorStateMachine::Event& e : machine_.events) {
        if (e.state != stateName)
            continue;
        // The first behaviour with the matching type name is the only one tried; if CallMethod
        // returns false for it, the failure is logged and no later one is asked.
        Behaviour* target = nullptr;
        for (Behaviour* b : Engine::Current().scene.FindAll<Behaviour>())
            if (b->TypeName() == e.component) {
                target = b;
                break;
            }
        if (!target || !target->CallMethod(e.method))
            Engine::Current().log.Write(fmt::format("Animator {}: no {} to call {} on entering {}",
                                                    gameObject().name, e.component, e.method,
                                                    stateName));
    }
}

void Animator::SetTrigger(const std::string& name) {
    Load();  // a sibling's Awake may come before this one's
    lastTrigger_ = name;
    shown_ = NextShown();
    // Nothing could ever consume a trigger no transition uses; keeping it would only grow.
    if (machine_.UsesTrigger(name) && !Contains(triggers_, name)) {
        // A trigger set twice before it is consumed is stored once, so it drives one transition,
        // not two.
        triggers_.push_back(name);
        dirty_ = true;
        Advance();
    }
    // Emitted after Advance, so the state given is the one the trigger led to, if a transition
    // took it.
    if (Engine::HasCurrent())
        Engine::Current().trace.Emit(
            "animation", {{"object", gameObject().name}, {"trigger", name}, {"state", state_}});
}

void Animator::ResetTrigger(const std::string& name) {
    Remove(triggers_, name);
}

void Animator::SetBool(const std::string& name, bool value) {
    Load();
    // A bool that was not set before reads as false, so setting it false changes nothing.
    if (GetBool(name) == value)
        return;
    if (value)
        trueBools_.push_back(name);
    else
        Remove(trueBools_, name);
    dirty_ = true;
    Advance();
}

bool Animator::GetBool(const std::string& name) const {
    return Contains(trueBools_, name);
}

void Animator::Play(const std::string& stateName) {
    Load();
    if (!machine_.HasState(stateName)) {
        if (Engine::HasCurrent())
            Engine::Current().log.Write("Animator " + gameObject().name + ": no state " +
                                        stateName);
        return;
    }
    // Entered even while the animator is disabled, and waiting triggers are kept; the new state's
    // own transitions are left to the next Advance.
    Enter(stateName);
    dirty_ = true;
}

void Animator::Awake() {
    Load();
}

void Animator::OnEnable() {
    Advance();
}

void Animator::Update() {
    Advance();
}

void Animator::Advance() {
    if (!dirty_ || !isActiveAndEnabled())
        return;
    // After a transition the new state's own transitions are looked at next frame.
    dirty_ = Step();
}

bool Animator::Step() {
    for (const auto& t : machine_.transitions) {
        if (t.from != state_ && t.from != AnimatorStateMachine::kAnyState)
            continue;
        if (t.to == state_ && t.trigger.empty())
            continue;
        if (!t.trigger.empty() && !Contains(triggers_, t.trigger))
            continue;
        if (!t.boolName.empty() && GetBool(t.boolName) != t.boolValue)
            continue;
        // Consumed only once the bool condition holds too; until then the trigger goes on waiting.
        if (!t.trigger.empty())
            Remove(triggers_, t.trigger);
        Enter(t.to);
        return true;
    }
    return false;
}

void Animator::Describe(Fields<Animator>& f) {
    f.Field("enabled", static_cast<bool Animator::*>(&Animator::enabled_),
            "Takes transitions; while disabled, triggers and bools wait.")
        .Field("controller", &Animator::controller_,
               "Animator controller file, e.g. templates/animation/bot.json.")
        .State("state", &Animator::state_, "The current state.")
        .State("stateStartTime", &Animator::stateStartTime_,
               "Game time in seconds when the current state began.")
        .State("lastTrigger", &Animator::lastTrigger_, "The trigger fired last.")
        .State("triggers", &Animator::triggers_, "Triggers waiting for a transition.")
        .State("bools", &Animator::trueBools_, "Bools that are set true.");
}

}  // namespace cf
