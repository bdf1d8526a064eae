#include "platform/Behaviour.h"

#include "platform/Engine.h"

namespace cf {

void Behaviour::SetEnabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    gameObject().scene().OnBehaviourEnabledChanged(*this, value);
}

RoutineHandle Behaviour::StartCoroutine(Routine routine) {
    Engine& e = Engine::Current();
    return e.routines.Start(*this, std::move(routine), e.time.frame);
}

void Behaviour::StopCoroutine(const RoutineHandle& handle) { Engine::Current().routines.Stop(handle); }

void Behaviour::StopAllCoroutines() { Engine::Current().routines.StopAll(*this); }

void Behaviour::Invoke(const std::string& methodName, float seconds) {
    Engine& e = Engine::Current();
    e.routines.Invoke(*this, methodName, e.time.clock + static_cast<double>(seconds), e.time.frame);
}

void Behaviour::CancelInvoke(const std::string& methodName) {
    Engine::Current().routines.CancelInvoke(*this, methodName);
}

bool Behaviour::IsInvoking(const std::string& methodName) const {
    return Engine::Current().routines.IsInvoking(*this, methodName);
}

bool Behaviour::CallMethod(const std::string& methodName) {
    auto it = methods_.find(methodName);
    if (it == methods_.end()) return false;
    it->second();
    return true;
}

void Behaviour::RegisterMethod(const std::string& name, std::function<void()> fn) {
    methods_[name] = std::move(fn);
}

}  // namespace cf
