#pragma once
#include <unordered_map>
#include <vector>

#include "platform/Types.h"

namespace cf {

class Engine;
class Finger;
class Random;
class BotsController;

// Steers the crowd down the track by dragging: looks ahead along the track, scores each
// sideways position of the crowd by what it would run into (recruits and coins gained, traps,
// walls and stronger enemies lost), and drags towards the best one.
class RunnerPilot {
  public:
    void Reset();
    void Act(Engine& engine, Finger& finger, Random& random);
    // Crowd members the last time the crowd was looked at.
    int crowdSize() const { return crowdSize_; }

  private:
    // Something on the track, in the track's frame: sideways from the crowd's line and ahead
    // of it.
    struct Item {
        float lateralMin, lateralMax;
        float aheadMin, aheadMax;
        float value;     // gain for each crowd member in its way, or loss when negative
        bool perMember;  // loss grows with the members that touch it (traps)
        // A moving blade: where it was seen lately, sideways, and how far it reaches; the loss
        // is weighed by how often it stood in the crowd's way.
        std::vector<float> seenLateral;
        float reach = 0;
    };
    // Where a patrol's moving part was at the last look, to tell where it is heading.
    struct Sighting {
        Vec3 at = Vec3(0);
        bool seen = false;
        int look = 0;
    };

    void Look(BotsController& crowd, Random& random);
    float Score(float center) const;

    std::vector<Item> items_;
    std::unordered_map<const void*, Sighting> blades_;
    int looks_ = 0;
    float halfWidth_ = 0.5f;
    float halfDepth_ = 0.5f;
    float target_ = 0;
    int crowdSize_ = 0;
    int lookIn_ = 0;
    float caution_ = 1;  // this run's taste for risk, so seeds play differently
};

}  // namespace cf
