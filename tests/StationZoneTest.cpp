/*
 * Checks the two displays of a station without the station itself: the ring that fills in a zone
 * and the bar that counts a bot's payouts. Each test builds a display from bare scene objects,
 * feeds it values directly and reads back its fill, text and return value. The bar is built
 * inactive and switched on last, so its fields are set before it starts up. It then hides itself,
 * and a test that needs it updated each frame has to show it first.
 */
#include <gtest/gtest.h>

#include <limits>

#include "AssetFolders.h"

#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "idle/TriggerAction.h"
#include "idle/WaitBarBotUI.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/Text.h"

namespace cf {
namespace {

constexpr double kDt = 1.0 / 60;

// A zone's fill and a payout bar, each built as a template would set it up.
class StationZoneTest : public ::testing::Test {
  protected:
    StationZoneTest() {
        e.log.SetEcho(false);
        camera = test::AddMainCamera(e);
        camera->AddComponent<Camera>();
        // High up and behind, so the bar has to tilt as well as turn to face it.
        camera->transform().SetPosition(Vec3(0, 25, -18));
    }
    TriggerAction* ZoneFill() {
        GameObject* o = e.scene.CreateObject("Zone");
        TriggerAction* zone = o->AddComponent<TriggerAction>();
        zone->imageFill = e.scene.CreateObject("Fill", &o->transform())->AddComponent<Image>();
        return zone;
    }
    WaitBarBotUI* Bar(int count, int take) {
        GameObject* o = e.scene.CreateObject("WaitBar");
        // Switched off while the image, the text and the two counts are filled in, because the bar
        // draws itself from them when it is switched on. Setting them later would leave it showing
        // the defaults.
        o->SetActive(false);
        o->transform().SetPosition(Vec3(4, 3, 6));
        WaitBarBotUI* bar = o->AddComponent<WaitBarBotUI>();
        bar->fillImage = e.scene.CreateObject("Fill", &o->transform())->AddComponent<Image>();
        bar->textCount = e.scene.CreateObject("Count", &o->transform())->AddComponent<Text>();
        bar->maxWaitStayBot = count;
        bar->maxCountTake = take;
        o->SetActive(true);
        return bar;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            e.Frame(kDt);
    }

    Engine e;
    GameObject* camera = nullptr;
};

TEST_F(StationZoneTest, TheZoneFillGrowsAsItsCounterRunsDown) {
    struct Case {
        int current, max;
        float want;
    };
    // The fill is the part done, (max - current) / max, held between 0 and 1: 5 of 20 gives 0.75,
    // and -20 of 100 gives 1.2, cut to 1. A maximum of zero must still give a usable number, 0
    // with nothing counted and 1 below zero.
    const std::vector<Case> cases = {
        {40, 100, 0.6f},                  // 60 of 100 paid
        {-20, 100, 1},                    // overpaid shows full
        {100, 100, 0},   {5, 20, 0.75f},  // a hold five steps short of twenty
        {20, 20, 0},                      // a hold stopped or done
        {0, 0, 0},                        // no values given yet
        {-5, 0, 1},
    };
    // One zone serves every case, so each call must also replace a fuller ring by an emptier one.
    TriggerAction* zone = ZoneFill();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.current << " of " << c.max);
        zone->Filling(c.current, c.max);
        Frames(1);
        EXPECT_FLOAT_EQ(zone->imageFill->fillAmount, c.want);
    }
}

TEST_F(StationZoneTest, ThePayoutBarCountsDownAndRunsOutOnlyOnExactlyZero) {
    struct Case {
        int count, take;
        std::vector<int> wantCounts;  // after each take
        std::vector<float> wantFills;
        int wantRunsOutAt;  // 1-based take, 0 for never
    };
    // Running out is reported on exactly zero. Taking 2 from 5 goes 3, 1, -1 and passes it, so
    // that bar never reports it, though its fill stops at 0 while the text goes on below. 6 by 2
    // reaches zero on the third take.
    const std::vector<Case> cases = {
        {6, 2, {4, 2, 0}, {4.0f / 6, 2.0f / 6, 0}, 3},
        {5, 2, {3, 1, -1, -3, -5}, {0.6f, 0.2f, 0, 0, 0}, 0},
        {1, 1, {0}, {0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " by " << c.take);
        WaitBarBotUI* bar = Bar(c.count, c.take);
        EXPECT_FALSE(bar->gameObject().activeSelf()) << "hidden until a bot is placed";
        EXPECT_EQ(bar->GetCountTake(), c.count);
        EXPECT_EQ(bar->textCount->text(), std::to_string(c.count));
        EXPECT_FLOAT_EQ(bar->fillImage->fillAmount, 1);
        for (size_t i = 0; i < c.wantCounts.size(); ++i) {
            const bool ranOut = bar->TakeNumStayBot();
            EXPECT_EQ(ranOut, static_cast<int>(i) + 1 == c.wantRunsOutAt) << "take " << i + 1;
            EXPECT_EQ(bar->GetCountTake(), c.wantCounts[i]);
            EXPECT_EQ(bar->textCount->text(), std::to_string(c.wantCounts[i]));
            EXPECT_FLOAT_EQ(bar->fillImage->fillAmount, c.wantFills[i]);
        }
    }
}

// A count restored from the park file may stand at the limit already: it holds there.
TEST_F(StationZoneTest, ACountAtTheLimitHoldsThere) {
    WaitBarBotUI* bar = Bar(5, 2);
    // Taking 2 from the smallest int would overflow, which is undefined for signed numbers, so the
    // bar must leave the count alone and report nothing.
    bar->SetCountTake(std::numeric_limits<int>::min());
    EXPECT_FALSE(bar->TakeNumStayBot());
    EXPECT_EQ(bar->GetCountTake(), std::numeric_limits<int>::min());
}

TEST_F(StationZoneTest, AnEmptyBarStaysAsItIs) {
    WaitBarBotUI* bar = Bar(4, 2);
    bar->SetCountTake(0);
    // A marker text: any redraw would replace it with "0". The take must also return false here,
    // so that running out is reported once and not again for each later take.
    bar->textCount->SetText("stale");
    EXPECT_FALSE(bar->TakeNumStayBot());
    EXPECT_EQ(bar->GetCountTake(), 0);
    EXPECT_EQ(bar->textCount->text(), "stale") << "not even redrawn";
    bar->ResetBar();
    EXPECT_EQ(bar->GetCountTake(), 4);
    EXPECT_EQ(bar->textCount->text(), "4");
}

TEST_F(StationZoneTest, TheBarFacesTheCamera) {
    WaitBarBotUI* bar = Bar(4, 2);
    // The bar hid itself when it was built, and a hidden one would not turn.
    bar->gameObject().SetActive(true);
    Frames(1);
    const Vec3 toCamera =
        glm::normalize(camera->transform().position() - bar->transform().position());
    // A dot product above 0.9999 allows less than one degree between the bar's forward axis and
    // the direction to the camera.
    EXPECT_GT(glm::dot(bar->transform().forward(), toCamera), 0.9999f);
    // Moved to another side and much lower, so a bar that had turned just once at the start would
    // fail the second check.
    camera->transform().SetPosition(Vec3(-10, 5, 3));
    Frames(1);
    const Vec3 moved = glm::normalize(camera->transform().position() - bar->transform().position());
    EXPECT_GT(glm::dot(bar->transform().forward(), moved), 0.9999f);
}

}  // namespace
}  // namespace cf
