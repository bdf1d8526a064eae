/*
 * Plays tables of timed vibration requests through the throttle and compares what reaches a
 * recording device, frame by frame. Each simulated frame first makes the asks due in it and then
 * ends the frame, which is when the throttle may play something. A last test checks the strength
 * order by which one ask replaces another.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/HapticThrottle.h"

namespace cf {
namespace {

// What reached the device, with the frame it was felt in.
class Felt : public HapticsService {
  public:
    // The throttle knows nothing of frame numbers, so the test loop sets frame before each
    // EndFrame.
    void Play(HapticTypes type) override { played.emplace_back(frame, type); }
    int frame = 0;
    std::vector<std::pair<int, HapticTypes>> played;
};

// Asks must be listed by rising frame: the loop walks them with a single index, and one out of
// order would never be made and would block those after it.
struct Ask {
    int frame;
    HapticTypes type;
    bool held = false;
};

struct Case {
    const char* name;
    std::vector<Ask> asks;
    std::vector<std::pair<int, HapticTypes>> felt;
};

using H = HapticTypes;

TEST(HapticThrottleTest, OneVibrationPerWindowTheStrongestAskedSinceTheLast) {
    // In the third case Failure replaces the waiting LightImpact at frame 2, the weaker
    // MediumImpact at 3 changes nothing, and Failure is felt at 6, when the window from frame 0
    // ends.
    const std::vector<Case> cases{
        {"a burst in one frame is felt once, as its strongest",
         {{0, H::LightImpact}, {0, H::MediumImpact}, {0, H::LightImpact}},
         {{0, H::MediumImpact}}},
        {"a second ask waits out the window (six frames of a sixtieth)",
         {{0, H::LightImpact}, {2, H::LightImpact}},
         {{0, H::LightImpact}, {6, H::LightImpact}}},
        {"a stronger ask while one waits replaces it; a weaker one does not",
         {{0, H::LightImpact}, {1, H::LightImpact}, {2, H::Failure}, {3, H::MediumImpact}},
         {{0, H::LightImpact}, {6, H::Failure}}},
        {"asks a window apart are each felt at once",
         {{0, H::MediumImpact}, {6, H::LightImpact}, {20, H::Success}},
         {{0, H::MediumImpact}, {6, H::LightImpact}, {20, H::Success}}},
        {"asks while held are dropped, the one before the hold is still felt",
         {{0, H::Success},
          {0, H::LightImpact, true},
          {1, H::LightImpact, true},
          {9, H::LightImpact}},
         {{0, H::Success}, {9, H::LightImpact}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new throttle for each case, so no window or waiting ask carries over.
        HapticThrottle throttle;
        Felt device;
        size_t next = 0;
        // The latest ask is at frame 20 and a window lasts 6 frames, so running to 30 also catches
        // a vibration that should not have come.
        for (int f = 0; f <= 30; ++f) {
            device.frame = f;
            for (; next < c.asks.size() && c.asks[next].frame == f; ++next) {
                // A hold set before the ask, as a level load sets it before its figures join.
                throttle.SetHeld(c.asks[next].held);
                throttle.Ask(c.asks[next].type);
                // Released at once, so the hold covers this ask alone and EndFrame runs unheld.
                throttle.SetHeld(false);
            }
            throttle.EndFrame(1.0 / 60, device);
        }
        EXPECT_EQ(device.played, c.felt);
    }
}

// The order is strict, so an outcome can replace any waiting impact and no impact can replace a
// waiting outcome.
TEST(HapticThrottleTest, OutcomesOutrankEveryImpact) {
    for (H impact : {H::Selection, H::LightImpact, H::MediumImpact, H::HeavyImpact})
        for (H outcome : {H::Success, H::Failure})
            EXPECT_GT(HapticThrottle::Strength(outcome), HapticThrottle::Strength(impact));
    EXPECT_LT(HapticThrottle::Strength(H::LightImpact), HapticThrottle::Strength(H::MediumImpact));
}

}  // namespace
}  // namespace cf
