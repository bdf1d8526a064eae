#pragma once
#include <map>
#include <utility>

#include "platform/Types.h"

namespace cf {

class Engine;
class Caesar;

// Walks the avatar round the idle park with the joystick: picks up coin piles, pays for the
// stations it can afford, places and merges carried bots, then walks to the finish.
class ParkWalker {
  public:
    void Reset();
    void Act(Engine& engine);
    int merges() const { return merges_; }

  private:
    enum class Kind { None, Coin, Pay, Place, Merge, Finish };
    struct Goal {
        Kind kind = Kind::None;
        int station = -1;
        Vec3 at = Vec3(0);
    };

    Goal Choose(const Caesar& avatar) const;
    // Still worth standing in the zone: the station has not taken what it could.
    bool StillWorking(const Caesar& avatar) const;
    void Steer(Engine& engine, const Caesar& avatar, const Vec3& to);

    Goal goal_;
    int framesInPark_ = 0;
    int standing_ = 0;
    int carriedAtStand_ = 0;
    int merges_ = 0;
    int walkFrames_ = 0;
    float bestDistance_ = 1e9f;
    int sidestep_ = 0;
    float sideSign_ = 1;
    std::map<std::pair<int, int>, int> cooldown_;  // (station, zone kind) to the frame it may retry
};

}  // namespace cf
