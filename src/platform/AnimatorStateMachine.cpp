/*
 * Converts an animator's state machine to and from JSON and checks such JSON for mistakes.
 * FromJson is lenient: it drops entries it cannot use without a word, so a running Animator gets
 * only transitions and events whose states exist. Codec's Check goes over the same data strictly
 * and reports each problem with its path. The two must agree on keys and rules, and ToJson writes
 * the same form back. In both directions of checking, states come first because the rest refers to
 * them by name.
 */
#include "platform/AnimatorStateMachine.h"

#include <algorithm>
#include <set>

#include "platform/ComponentRegistry.h"

namespace cf {

namespace {

// The type test has to come first, since taking a string reference from another JSON type throws.
bool IsName(const Json& j) {
    return j.is_string() && !j.get_ref<const std::string&>().empty();
}

// A missing key and a value of the wrong type both give an empty string, which FromJson treats as
// not given.
std::string StringOr(const Json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Reports the faults of one event. The path in at, such as "/events/0", is extended by the key at
// fault.
void CheckEvent(const Json& e, bool statesOk, const std::set<std::string>& known,
                const std::string& at, ValidateContext& c) {
    if (!e.is_object()) {
        c.Error(at, "expected {\"state\": ..., \"component\": ..., \"method\": ...}");
        return;
    }
    for (const auto& [k, v] : e.items())
        if (k != "state" && k != "component" && k != "method")
            c.Error(at + "/" + k, "unknown key");
    for (const char* key : {"state", "component", "method"})
        if (!e.contains(key) || !IsName(e[key]))
            c.Error(at + "/" + key, "expected a non-empty string");
    // The name is tested again because a bad one was only reported above, and reading it as a
    // string would throw.
    if (statesOk && e.contains("state") && IsName(e["state"]) &&
        !known.count(e["state"].get<std::string>()))
        c.Error(at + "/state", fmt::format("unknown state \"{}\"", e["state"].get<std::string>()));
    // Already reported above; without a type name there is nothing to look the method up in.
    if (!e.contains("component") || !IsName(e["component"]))
        return;
    const std::string type = e["component"].get<std::string>();
    // The method is passed on for checking only when its component type is registered, so a
    // misspelt type gives one error and not two.
    if (!ComponentRegistry::Global().Find(type))
        c.Error(at + "/component", fmt::format("unknown component type \"{}\"", type));
    else if (e.contains("method") && IsName(e["method"]))
        c.Method(at + "/method", type, e["method"].get<std::string>());
}

}  // namespace

bool AnimatorStateMachine::HasState(const std::string& name) const {
    return std::find(states.begin(), states.end(), name) != states.end();
}

// Lets Animator::SetTrigger leave out triggers that would wait for ever.
bool AnimatorStateMachine::UsesTrigger(const std::string& name) const {
    return std::any_of(transitions.begin(), transitions.end(),
                       [&](const Transition& t) { return t.trigger == name; });
}

// Anything but an object gives an empty machine. States are read first, because HasState below
// decides which transitions and events are kept.
AnimatorStateMachine AnimatorStateMachine::FromJson(const Json& j) {
    AnimatorStateMachine m;
    if (!j.is_object())
        return m;
    if (auto s = j.find("states"); s != j.end() && s->is_array())
        for (const auto& e : *s)
            if (IsName(e))
                m.states.push_back(e.get<std::string>());
    if (auto ts = j.find("transitions"); ts != j.end() && ts->is_array()) {
        for (const auto& e : *ts) {
            if (!e.is_object())
                continue;
            Transition t;
            t.from = StringOr(e, "from");
            t.to = StringOr(e, "to");
            t.trigger = StringOr(e, "trigger");
            t.boolName = StringOr(e, "bool");
            // A value that is missing or not a bool leaves the default of Transition in place.
            if (auto v = e.find("value"); v != e.end() && v->is_boolean())
                t.boolValue = v->get<bool>();
            // With states Idle and Run, a transition from Idle to Jump is dropped for its unknown
            // target. One from Idle to Run with neither trigger nor bool is dropped too: having no
            // condition, it would be taken at the first look in Idle.
            if (m.HasState(t.to) && (t.from == kAnyState || m.HasState(t.from)) &&
                !(t.trigger.empty() && t.boolName.empty()))
                m.transitions.push_back(std::move(t));
        }
    }
    if (auto es = j.find("events"); es != j.end() && es->is_array()) {
        for (const auto& e : *es) {
            if (!e.is_object())
                continue;
            Event ev{StringOr(e, "state"), StringOr(e, "component"), StringOr(e, "method")};
            // An event needs all three names, since Animator::Enter finds the component by type
            // and then calls the method by name.
            if (m.HasState(ev.state) && !ev.component.empty() && !ev.method.empty())
                m.events.push_back(std::move(ev));
        }
    }
    return m;
}

// Conditions that are not set are left out, because Check reports an empty "trigger" or "bool" and
// a "value" without a "bool".
Json AnimatorStateMachine::ToJson() const {
    Json ts = Json::array();
    for (const Transition& t : transitions) {
        Json e{{"from", t.from}, {"to", t.to}};
        if (!t.trigger.empty())
            e["trigger"] = t.trigger;
        if (!t.boolName.empty()) {
            e["bool"] = t.boolName;
            e["value"] = t.boolValue;
        }
        ts.push_back(std::move(e));
    }
    Json j{{"states", states}, {"transitions", std::move(ts)}};
    // Left out when empty, as the key is optional; "transitions" is written even as an empty
    // array.
    if (!events.empty()) {
        Json es = Json::array();
        for (const Event& e : events)
            es.push_back({{"state", e.state}, {"component", e.component}, {"method", e.method}});
        j["events"] = std::move(es);
    }
    return j;
}

// Only a value that is not an object ends the check at once. Other faults are reported and the
// check goes on, so one pass can show several.
void Codec<AnimatorStateMachine>::Check(const Json& j, ValidateContext& c) {
    if (!j.is_object()) {
        c.Error("", "expected {\"states\": [...], \"transitions\": [...]}");
        return;
    }
    for (const auto& [k, v] : j.items())
        if (k != "states" && k != "transitions" && k != "events")
            c.Error("/" + k, "unknown key");

    // Holds the readable, distinct state names that transitions and events are compared with.
    std::set<std::string> known;
    auto states = j.find("states");
    if (states == j.end() || !states->is_array() || states->empty()) {
        c.Error("/states", "expected a non-empty array of state names");
    } else {
        for (size_t i = 0; i < states->size(); ++i) {
            const Json& s = (*states)[i];
            const std::string at = fmt::format("/states/{}", i);
            // With ["Idle", "Any", "Idle"], entry 1 is refused because the name is reserved and
            // entry 2 because the insert finds Idle already there; known ends up holding Idle
            // alone.
            if (!IsName(s))
                c.Error(at, "expected a non-empty string");
            else if (s.get<std::string>() == AnimatorStateMachine::kAnyState)
                c.Error(at, "\"Any\" stands for every state and cannot be a state's name");
            else if (!known.insert(s.get<std::string>()).second)
                c.Error(at, fmt::format("duplicate state \"{}\"", s.get<std::string>()));
        }
    }

    // A state is only reported unknown when the state list itself was readable.
    const bool statesOk = states != j.end() && states->is_array();
    if (auto events = j.find("events"); events != j.end()) {
        if (!events->is_array())
            c.Error("/events", "expected an array");
        else
            for (size_t i = 0; i < events->size(); ++i)
                CheckEvent((*events)[i], statesOk, known, fmt::format("/events/{}", i), c);
    }

    // The key may be missing, and that ends the check, so events have to be checked before this
    // point.
    auto transitions = j.find("transitions");
    if (transitions == j.end())
        return;
    if (!transitions->is_array()) {
        c.Error("/transitions", "expected an array");
        return;
    }
    // "Any" is handled before the lookup because it is never in known. It is accepted as a source
    // only: a target must be one definite state to enter.
    auto checkState = [&](const Json& t, const char* key, bool anyAllowed, const std::string& at) {
        auto v = t.find(key);
        if (v == t.end() || !IsName(*v)) {
            c.Error(at + "/" + key, "expected a state name");
            return;
        }
        const std::string name = v->get<std::string>();
        if (name == AnimatorStateMachine::kAnyState) {
            if (!anyAllowed)
                c.Error(at + "/" + key, "a transition cannot lead to \"Any\"");
        } else if (statesOk && !known.count(name)) {
            c.Error(at + "/" + key, fmt::format("unknown state \"{}\"", name));
        }
    };
    for (size_t i = 0; i < transitions->size(); ++i) {
        const Json& t = (*transitions)[i];
        const std::string at = fmt::format("/transitions/{}", i);
        if (!t.is_object()) {
            c.Error(at, "expected {\"from\": ..., \"to\": ..., \"trigger\" or \"bool\": ...}");
            continue;
        }
        for (const auto& [k, v] : t.items())
            if (k != "from" && k != "to" && k != "trigger" && k != "bool" && k != "value")
                c.Error(at + "/" + k, "unknown key");
        checkState(t, "from", true, at);
        checkState(t, "to", false, at);
        // A condition that is present but unusable is reported here. The next test asks only
        // whether a key exists, so "trigger": 5 gives this error and not a second one about a
        // missing condition.
        for (const char* key : {"trigger", "bool"})
            if (t.contains(key) && !IsName(t[key]))
                c.Error(at + "/" + key, "expected a non-empty string");
        if (!t.contains("trigger") && !t.contains("bool"))
            c.Error(at, "a transition needs a \"trigger\", a \"bool\" or both");
        // A "value" alone would have no effect, since Animator::Step compares it only when a bool
        // is named.
        if (t.contains("value")) {
            if (!t["value"].is_boolean())
                c.Error(at + "/value", "expected true or false");
            else if (!t.contains("bool"))
                c.Error(at + "/value", "\"value\" belongs with a \"bool\" condition");
        }
    }
}

}  // namespace cf
