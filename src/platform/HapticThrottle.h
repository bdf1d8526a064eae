#pragma once
#include <optional>

#include "platform/HapticsService.h"

namespace cf {

class Trace;

// Stands between the game's haptic moments and the device: a burst of moments is felt as one
// vibration, never two closer than the window, and the one felt is the strongest asked for since
// the last. Asks wait for the end of their frame, so everything one frame asks for is weighed
// together. While a level is being loaded, asks are dropped: its figures arriving are not news.
class HapticThrottle {
  public:
    // Real seconds between two vibrations at the least.
    static constexpr double kWindow = 0.09;

    // Each ask is written to the trace as `haptic_asked`, whether or not it is felt.
    void SetTrace(Trace* trace) { trace_ = trace; }

    void Ask(HapticTypes type);
    void SetHeld(bool held) { held_ = held; }
    bool held() const { return held_; }
    // The end of a frame that took this many real seconds: the strongest waiting ask is played
    // on out once the window since the last vibration has passed.
    void EndFrame(double realSeconds, HapticsService& out);

    // How strong a type is felt, for choosing among asks (outcomes above every impact).
    static int Strength(HapticTypes type);

  private:
    Trace* trace_ = nullptr;
    std::optional<HapticTypes> waiting_;
    double now_ = 0;
    std::optional<double> last_;
    bool held_ = false;
};

}  // namespace cf
