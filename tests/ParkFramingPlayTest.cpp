#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>

#include "AutoplayRun.h"
#include "GameHarness.h"
#include "idle/Caesar.h"
#include "platform/Screen.h"

namespace cf {
namespace {

// Where the camera looks along x: at the avatar while every pad stays in view, else pulled
// toward the pads' middle just far enough, and at the middle when they are wider than the view.
TEST(ParkFramingTest, TheLookPointKeepsThePadsInViewAndFollowsTheAvatarWhenItCan) {
    struct Case {
        float avatar, lo, hi, halfView, want;
    };
    const Case cases[] = {
        {5, -10, 30, 30, 5},     // room to spare: on the avatar
        {-9, -10, 30, 30, 0},    // the right end would leave: pulled right
        {29, -10, 30, 30, 20},   // the left end would leave: pulled left
        {0, -10, 30, 20, 10},    // just as wide: the middle
        {-50, -10, 30, 15, 10},  // wider than the view: the middle
        {3, 5, 5, 10, 3},        // one pad
        {7, 10, -10, 30, 7},     // no pads (an empty span): the avatar
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(Caesar::FramedX(c.avatar, c.lo, c.hi, c.halfView), c.want)
            << c.avatar << " in " << c.lo << ".." << c.hi << " +-" << c.halfView;
}

// Autoplay into the park on a phone upright (with a notch), one on its side and a tablet: once
// the camera has settled, every pay pad of the park is on the screen (trace `park_view`).
TEST(ParkFramingTest, EveryPayPadIsInViewOnPhonesAndTablets) {
    struct Shape {
        int width, height;
        Screen::Insets insets;
    };
    const Shape shapes[] = {
        {390, 844, {0, 47, 0, 34}}, {844, 390, {47, 0, 34, 21}}, {1024, 768, {}}, {1080, 1920, {}}};
    for (const Shape& shape : shapes) {
        test::TempDir dir;
        const GameOptions o =
            test::OptionsOnScreen(dir.str(), shape.width, shape.height, shape.insets);
        AutoplayOptions ap;
        ap.seed = 7;
        ap.levels = 1;
        nlohmann::json view;
        ap.beforeFrame = [&](Game& g) {
            Engine& e = g.engine();
            e.trace.KeepInMemory(true);
            for (const std::string& line : e.trace.lines()) {
                const auto j = nlohmann::json::parse(line);
                if (j["type"] == "park_view" && view.is_null())
                    view = j;
            }
            e.trace.ClearMemory();
        };
        const AutoplayResult result = RunAutoplay(o, ap, nullptr);
        const std::string name = std::to_string(shape.width) + "x" + std::to_string(shape.height);
        ASSERT_TRUE(result.errors.empty()) << name << ": " << result.errors.front();
        ASSERT_FALSE(view.is_null()) << name << ": the park was never framed";
        EXPECT_EQ(view["pads"].size(), 12u) << name;
        // Each with a pad's radius (about a 30th of the shorter side) inside the screen.
        const float margin = static_cast<float>(std::min(shape.width, shape.height)) / 30;
        for (const auto& pad : view["pads"]) {
            const float x = pad["x"], y = pad["y"];
            EXPECT_GT(x, margin) << name << " " << pad["price"];
            EXPECT_LT(x, shape.width - margin) << name << " " << pad["price"];
            EXPECT_GT(y, shape.insets.bottom + margin) << name << " " << pad["price"];
            EXPECT_LT(y, shape.height - shape.insets.top - margin) << name << " " << pad["price"];
        }
    }
}

}  // namespace
}  // namespace cf
