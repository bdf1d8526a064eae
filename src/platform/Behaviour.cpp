#include "platform/Behaviour.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/Engine.h"

namespace cf {

namespace {
// A float delay stands for the decimal the caller wrote, but 5.3f is 5.3000002: read back as
// that decimal, the call is not a frame late when the clock lands on the delay exactly. The
// shortest decimal is found by printf rather than to_chars, which not every standard library
// has for floats, so every build reads the same value.
double WrittenSeconds(float seconds) {
    if (!std::isfinite(seconds))
        return seconds;
    char text[48];
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(seconds));
        if (std::strtof(text, nullptr) == seconds)
            return std::strtod(text, nullptr);
    }
    return seconds;
}
}  // namespace

void Behaviour::SetEnabled(bool value) {
    if (enabled_ == value)
        return;
    enabled_ = value;
    gameObject().scene().OnBehaviourEnabledChanged(*this, value);
}

Engine& Behaviour::engine() const {
    return gameObject().scene().engine();
}

RoutineHandle Behaviour::StartCoroutine(Routine routine) {
    Engine& e = engine();
    // The routine runs up to its first wait here: on its own engine's clock.
    Engine::Scope own(e);
    return e.routines.Start(*this, std::move(routine), e.time.frame);
}

void Behaviour::StopCoroutine(const RoutineHandle& handle) {
    engine().routines.Stop(handle);
}

void Behaviour::StopAllCoroutines() {
    engine().routines.StopAll(*this);
}

void Behaviour::Invoke(const std::string& methodName, float seconds) {
    Engine& e = engine();
    e.routines.Invoke(*this, methodName, e.time.clock + WrittenSeconds(seconds), e.time.frame);
}

void Behaviour::CancelInvoke(const std::string& methodName) {
    engine().routines.CancelInvoke(*this, methodName);
}

bool Behaviour::IsInvoking(const std::string& methodName) const {
    return engine().routines.IsInvoking(*this, methodName);
}

bool Behaviour::CallMethod(const std::string& methodName) {
    auto it = methods_.find(methodName);
    if (it == methods_.end())
        return false;
    it->second();
    return true;
}

bool Behaviour::CallMethod(const std::string& methodName, const std::string& argument) {
    if (argument.empty())
        return CallMethod(methodName);
    auto it = argMethods_.find(methodName);
    return it != argMethods_.end() && it->second(argument);
}

std::vector<std::string> Behaviour::MethodNames() const {
    std::vector<std::string> names;
    for (const auto& [name, fn] : methods_)
        names.push_back(name);
    return names;
}

void Behaviour::RegisterMethod(const std::string& name, std::function<void()> fn) {
    methods_[name] = std::move(fn);
}

void Behaviour::RegisterMethod(const std::string& name,
                               std::function<bool(const std::string&)> fn) {
    argMethods_[name] = std::move(fn);
}

}  // namespace cf
