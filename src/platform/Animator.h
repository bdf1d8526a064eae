#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/AnimatorStateMachine.h"
#include "platform/Behaviour.h"
#include "platform/TemplateRef.h"

namespace cf {

template <class T>
class Fields;
class AnimatorController;
class Template;

// Runs the state machine of an animator controller file and keeps what the renderer needs to
// pose the figure: the current state, when it began (game time) and the last trigger fired.
//
// Transitions are looked for whenever a trigger or bool changes and once a frame after a
// change, in the controller's order; the first whose source matches and whose conditions hold
// is taken, one per look, and consumes its trigger. A transition into the current state is
// taken only by a trigger (a bool that stays set would otherwise restart the state each frame).
// A trigger waits until a transition consumes it or it is reset; one that no transition uses is
// only recorded as the last trigger. A disabled or inactive animator takes no transitions:
// what is set meanwhile waits and is acted on when it is enabled again, in the state it kept.
class Animator : public Behaviour {
  public:
    // The controller file; changing it starts over in the new controller's entry state.
    void SetController(TemplateRef<AnimatorController> file);
    TemplateRef<AnimatorController> controller() const { return controller_; }

    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    void SetBool(const std::string& name, bool value);
    bool GetBool(const std::string& name) const;
    // Jumps to a state of the controller now; an unknown name is logged and ignored.
    void Play(const std::string& stateName);

    const std::string& state() const { return state_; }
    float stateStartTime() const { return stateStartTime_; }
    const std::string& lastTrigger() const { return lastTrigger_; }
    const std::vector<std::string>& pendingTriggers() const { return triggers_; }
    // A number no animator had before, new each time the state or the last trigger is set: the
    // renderer keeps the clip it found until then.
    std::uint64_t shown() const { return shown_; }

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    static void Describe(Fields<Animator>& f);
    // The member behind the data's "controller", for rules that name fields by member.
    static auto ControllerField() { return &Animator::controller_; }

  private:
    static std::uint64_t NextShown();
    // Reads the controller's state machine when the controller changed; enters its entry state.
    void Load();
    void Enter(const std::string& stateName);
    // Looks for transitions while enabled and something changed.
    void Advance();
    // Takes at most one transition; returns whether it did.
    bool Step();

    TemplateRef<AnimatorController> controller_;
    const Template* loadedFrom_ = nullptr;
    AnimatorStateMachine machine_;
    std::string state_;
    float stateStartTime_ = 0;
    std::string lastTrigger_;
    std::vector<std::string> triggers_;
    std::vector<std::string> trueBools_;
    bool dirty_ = true;  // something changed since the last look found nothing to take
    std::uint64_t shown_ = NextShown();
};

}  // namespace cf
