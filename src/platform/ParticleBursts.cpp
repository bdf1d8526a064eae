/*
 * Stamps each burst with its start on the game clock and keeps the live list bounded, clearing out
 * ended bursts whenever one is added.
 */
#include "platform/ParticleBursts.h"

#include <algorithm>

#include "platform/Engine.h"

namespace cf {

void ParticleBursts::Emit(const std::string& kind, const Vec3& position, float duration,
                          float delay) {
    if (!Engine::HasCurrent())
        return;
    Engine& e = Engine::Current();
    e.bursts.Add(Burst{kind, position, e.time.clock + std::max(0.0f, delay), duration},
                 e.time.clock);
}

void ParticleBursts::Add(Burst burst, double now) {
    // Ended ones leave first; then, when still full, the oldest.
    std::erase_if(live_, [now](const Burst& b) { return b.start + b.duration <= now; });
    // Leaves room for the newcomer: at 48 live, 48 - 48 + 1 = 1 goes from the front, the earliest
    // added.
    if (live_.size() >= kMaxLive)
        live_.erase(live_.begin(),
                    live_.begin() + static_cast<std::ptrdiff_t>(live_.size() - kMaxLive + 1));
    live_.push_back(std::move(burst));
    ++emitted_;
}

}  // namespace cf
