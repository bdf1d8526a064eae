#pragma once
#include <string>
#include <vector>

#include "platform/FieldCodec.h"

namespace cf {

// The states of an animated figure and the transitions between them, as an animator
// controller file declares them:
//
//   {"states": ["Idle", "Run", "Attack"],
//    "transitions": [{"from": "Idle", "to": "Run", "bool": "isRunning"},
//                    {"from": "Run", "to": "Idle", "bool": "isRunning", "value": false},
//                    {"from": "Any", "to": "Attack", "trigger": "Attack"}],
//    "events": [{"state": "Attack", "component": "AudioManager", "method": "Tap"}]}
//
// The first state is the entry state. A transition needs a trigger, a bool condition (value
// true unless given), or both; "Any" as its source matches every state. An event calls a
// method on the scene's first active behaviour of its type each time its state is entered:
// the figure's sounds belong to its states, and what plays them lives in the scene, not in
// the figure.
struct AnimatorStateMachine {
    static constexpr const char* kAnyState = "Any";

    struct Transition {
        std::string from;  // a state, or kAnyState
        std::string to;
        std::string trigger;   // "" for none
        std::string boolName;  // "" for none
        bool boolValue = true;
    };
    struct Event {
        std::string state;
        std::string component;
        std::string method;
    };
    std::vector<std::string> states;
    std::vector<Transition> transitions;
    std::vector<Event> events;

    bool HasState(const std::string& name) const;
    // Whether some transition waits for this trigger.
    bool UsesTrigger(const std::string& name) const;
    // Reads a value that Check accepted; anything malformed is skipped, never thrown on.
    static AnimatorStateMachine FromJson(const nlohmann::ordered_json& j);
    nlohmann::ordered_json ToJson() const;
};

template <>
struct Codec<AnimatorStateMachine> {
    static std::string Name() { return "state machine {states, transitions, events}"; }
    static void Check(const Json& j, ValidateContext& c);
    static void Read(const Json& j, AnimatorStateMachine& m, SpawnContext&, const std::string&) {
        m = AnimatorStateMachine::FromJson(j);
    }
    static Json Write(const AnimatorStateMachine& m) { return m.ToJson(); }
};

}  // namespace cf
