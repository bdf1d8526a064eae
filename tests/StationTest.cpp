/*
 * Drives one boxing station at a time through paying, placing a bot, merging, sleeping and being
 * restored, and checks the visible result of each step. A test gets a station fresh or from a
 * record, puts the avatar in a zone and runs frames. At 0.05 s a frame, one frame is one pay or
 * hold step, so frame counts stand in for step counts. The avatar, the profile money and the scene
 * are shared by the stations of a test, so loops over cases move the avatar away and destroy the
 * station before the next one.
 */
#include <gtest/gtest.h>

#include "StationPark.h"

#include <algorithm>
#include <string>
#include <vector>

#include "bots/PlayerBot.h"
#include "core/GameManager.h"
#include "idle/ActionBot.h"
#include "idle/Caesar.h"
#include "idle/IdleSetting.h"
#include "idle/Spectator.h"
#include "idle/SpectatorSpawner.h"
#include "persistence/GameData.h"
#include "platform/Animator.h"
#include "platform/Engine.h"
#include "platform/Math3D.h"
#include "platform/MeshRenderer.h"
#include "platform/nav/NavMeshSurface.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/SphereCollider.h"

namespace cf {
namespace {

// The shipped boxing station in a park with a spectator spawner and the smoke effect, the
// shipped fighter chain as the catalogue, money on the profile and an avatar to stand in zones.
class StationTest : public test::StationPark {
  protected:
    // Three spectator templates serve the five spectators these tests expect, so templates repeat.
    // The gate stands at -20, so new spectators have a real walk to their points. The tag matches
    // the one the impostor test puts on a foreign object.
    StationTest()
        : StationPark({.spectators = 3, .gateZ = -20, .smoke = true, .avatarTag = "Caesar"}) {}
    bool Shown(ActionBot* s, TypeTrigger t) { return Zone(s, t).gameObject().activeSelf(); }
    // Both fields are set because a finished or broken hold goes back to the maximum. With the
    // current value alone, the next hold would run at the shipped 20 steps again.
    static void Hold(ActionBot* s, int steps) {
        s->maxValueDelay = steps;
        s->currentValueDelay = steps;
    }
    // The last entry of the list becomes the newest carried bot, the one a placement takes first.
    void Carry(std::vector<CaesarComponent> bots) { caesar->SetPlayerBots(bots); }
    std::string Price(ActionBot* s) { return Zone(s, TypeTrigger::PayZone).priceText->text(); }
    int Count(const std::string& name) const {
        int n = 0;
        for (const auto& o : e.scene.objects())
            n += o->name == name && !o->destroyRequested() ? 1 : 0;
        return n;
    }
    // Counts the spectators of the whole scene, not of one station, so a test with several
    // stations has to compare counts before and after.
    int Spectators() const { return static_cast<int>(e.scene.FindAll<Spectator>().size()); }
    static const std::string& Trigger(const Bot& b) {
        return b.gameObject().GetComponent<Animator>()->lastTrigger();
    }
    // Looks at the first mesh only. The name is Hologram while the station is for sale and Wood
    // once it is paid.
    static std::string ModelMaterial(ActionBot* s) {
        return s->meshModels.front()->GetComponent<MeshRenderer>()->material()->name;
    }
};

// The pad's text is collected after each frame, so a skipped, doubled or late step shows up as a
// difference in the list.
TEST_F(StationTest, PayingTakesOneStepPerDelayAndTurnsPaidOnTheStepThatReachesZero) {
    struct Case {
        int price, step;
        std::vector<std::string> wantTexts;
    };
    // The last step is not cut down to what is left: 100 at 30 a step goes 70, 40, 10, -20, so
    // four steps take 120 from the profile. The first case divides evenly and ends on exactly 0.
    const std::vector<Case> cases = {
        {100, 10, {"90$", "80$", "70$", "60$", "50$", "40$", "30$", "20$", "10$", "0$"}},
        {100, 30, {"70$", "40$", "10$", "-20$"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.price << " at " << c.step);
        ActionBot* s = Station();
        // The fields have to be written before SetComponent, which carries the new price to the
        // pad's text.
        s->priceActivePlace = c.price;
        s->countTakeMoney = c.step;
        s->SetComponent();
        EXPECT_EQ(Price(s), std::to_string(c.price) + "$");
        EXPECT_EQ(ModelMaterial(s), "Hologram");
        const int before = data->userData.money;
        Stand(s, TypeTrigger::PayZone);
        std::vector<std::string> texts;
        for (size_t i = 0; i < c.wantTexts.size(); ++i) {
            // Checked before each frame, so a station that turns paid one step early fails here.
            EXPECT_FALSE(s->isPay) << "paid before step " << i + 1;
            Frames(1);
            texts.push_back(Price(s));
        }
        EXPECT_EQ(texts, c.wantTexts);
        EXPECT_TRUE(s->isPay);
        EXPECT_EQ(before - data->userData.money, c.step * static_cast<int>(c.wantTexts.size()));
        EXPECT_FLOAT_EQ(Zone(s, TypeTrigger::PayZone).FillAmount(), 1);
        EXPECT_FALSE(Shown(s, TypeTrigger::PayZone));
        EXPECT_TRUE(Shown(s, TypeTrigger::StayNewBot));
        EXPECT_FALSE(Shown(s, TypeTrigger::MergeBot));
        EXPECT_EQ(ModelMaterial(s), "Wood");
        EXPECT_FALSE(s->currentCaesar) << "the routine stopped itself";
        // The avatar still stands where the pay zone was, so these frames would show a routine
        // that goes on charging after the price is reached.
        Frames(3);
        EXPECT_EQ(before - data->userData.money, c.step * static_cast<int>(c.wantTexts.size()))
            << "nothing more is taken";
        // The avatar leaves first and a frame lets the station notice. The next case puts its
        // station at the same place, so the old one must be gone by then.
        Leave();
        Frames(1);
        e.scene.Destroy(&s->gameObject());
        Frames(1);
    }
}

// A zone's bar shows only once it has progress, and the pad's price only while something is
// left to pay: a fresh station shows its price and no empty bars.
TEST_F(StationTest, EmptyZoneBarsAndAPriceWithNothingToPayStayHidden) {
    auto barShown = [&](ActionBot* s, TypeTrigger t) {
        const TriggerAction& zone = Zone(s, t);
        return zone.imageFill->gameObject().activeSelf();
    };
    // The bar and its backing are separate parts under one panel, so hiding the bar alone would
    // still leave an empty frame on the ground.
    auto backShown = [&](ActionBot* s, TypeTrigger t) {
        const Transform* panel = Zone(s, t).imageFill->transform().parent();
        for (const Transform* part : panel->children())
            if (part->gameObject().name == "Back")
                return part->gameObject().activeSelf();
        // A panel without such a part counts as shown, which makes the checks for a hidden backing
        // fail instead of passing because nothing was found.
        return true;
    };
    ActionBot* s = Station();
    // 150 at 50 a step makes three steps: 100, 50, 0. The checks fall before the first step, after
    // the second and after the third, so the bar is seen empty, part full and done.
    s->priceActivePlace = 150;
    s->countTakeMoney = 50;
    s->SetComponent();
    Frames(1);
    const Text& price = *Zone(s, TypeTrigger::PayZone).priceText;
    EXPECT_TRUE(price.gameObject().activeSelf());
    EXPECT_EQ(price.text(), "150$");
    EXPECT_FALSE(barShown(s, TypeTrigger::PayZone));
    EXPECT_FALSE(backShown(s, TypeTrigger::PayZone));
    Stand(s, TypeTrigger::PayZone);
    Frames(2);  // two steps paid, and the zone's bar shown after the first
    EXPECT_EQ(price.text(), "50$");
    EXPECT_TRUE(barShown(s, TypeTrigger::PayZone));
    EXPECT_TRUE(backShown(s, TypeTrigger::PayZone));
    // Paid: the bot zone opens with its hold full, so its bar is empty and hidden.
    Frames(2);
    EXPECT_TRUE(s->isPay);
    EXPECT_FALSE(price.gameObject().activeSelf()) << "no 0$ on the pad";
    Leave();
    Frames(2);
    EXPECT_TRUE(Shown(s, TypeTrigger::StayNewBot));
    EXPECT_FALSE(barShown(s, TypeTrigger::StayNewBot));
    EXPECT_FALSE(backShown(s, TypeTrigger::StayNewBot));
    // A station with no price at all never shows "0$".
    ActionBot* free = Station(Vec3(20, 0, 0));
    // With nothing to pay, the text has to be hidden without any step being taken, as the avatar
    // does not come near this station.
    free->priceActivePlace = 0;
    free->SetComponent();
    Frames(1);
    EXPECT_FALSE(Zone(free, TypeTrigger::PayZone).priceText->gameObject().activeSelf());
}

TEST_F(StationTest, LeavingThePayZoneKeepsThePartPaidAndComingBackResumes) {
    ActionBot* s = Station();
    Stand(s, TypeTrigger::PayZone);
    // Three shipped steps of 10 bring the price from 100 to 70.
    Frames(3);
    EXPECT_EQ(Price(s), "70$");
    Leave();
    Frames(1);
    // Read one frame after the avatar left, so the exit has been handled and the five frames that
    // follow measure a station at rest.
    const int money = data->userData.money;
    Frames(5);
    EXPECT_EQ(Price(s), "70$");
    EXPECT_EQ(s->currentPrice, 70);
    EXPECT_EQ(data->userData.money, money);
    EXPECT_TRUE(s->triggerActionCoroutine.IsEmpty());
    Stand(s, TypeTrigger::PayZone);
    Frames(1);
    EXPECT_EQ(Price(s), "60$");
}

TEST_F(StationTest, WithoutMoneyThePayZoneWaitsWithTheCoinEffectOffUntilMoneyComes) {
    ActionBot* s = Station();
    // 15 pays for one step and a half: the first leaves 5, the second takes its full 10 and leaves
    // -5, with the price at 80. While the station waits, the debt is set back to 0 and the price
    // stays.
    data->userData.money = 15;
    Stand(s, TypeTrigger::PayZone);
    Frames(1);
    EXPECT_FALSE(caesar->playParticle.IsEmpty()) << "coins fly while paying";
    Frames(1);
    EXPECT_EQ(data->userData.money, -5) << "the short step is taken in full";
    Frames(4);
    EXPECT_EQ(Price(s), "80$");
    EXPECT_EQ(data->userData.money, 0);
    EXPECT_TRUE(caesar->playParticle.IsEmpty());
    // The routine is kept while it waits. That is why new money resumes the payment on the next
    // frame, without the avatar walking out and in again.
    EXPECT_FALSE(s->triggerActionCoroutine.IsEmpty()) << "still asking";
    data->userData.money = 50;
    Frames(1);
    EXPECT_EQ(Price(s), "70$");
}

TEST_F(StationTest, TheZonesIgnoreAMovingAvatarAndAnythingElseButStopOnAnyExit) {
    ActionBot* s = Station();
    // Shares the avatar's tag and has a trigger sphere of its own, but no Caesar component, so a
    // zone that went by the tag would start charging.
    GameObject* other = e.scene.CreateObject("Impostor");
    other->tag = "Caesar";
    other->AddComponent<SphereCollider>()->isTrigger = true;
    other->transform().SetPosition(Zone(s, TypeTrigger::PayZone).transform().position());
    Frames(2);
    EXPECT_EQ(Price(s), "100$") << "only the avatar's behaviour counts, not its tag";
    // The avatar enters the zone while moving and stops inside it later, so the payment has to
    // start without a second entry.
    caesar->isMove = true;
    Stand(s, TypeTrigger::PayZone);
    Frames(3);
    EXPECT_EQ(Price(s), "100$") << "the joystick is deflected";
    caesar->isMove = false;
    Frames(1);
    EXPECT_EQ(Price(s), "90$") << "standing still starts on the next step";
    // Set before leaving, so the exit happens with the avatar moving. If the exit ignored a moving
    // avatar as the payment does, the routine would stay behind and block the station.
    caesar->isMove = true;
    Leave();
    Frames(2);
    EXPECT_EQ(Price(s), "90$");
    EXPECT_TRUE(s->triggerActionCoroutine.IsEmpty()) << "walking out stops the routine";
}

TEST_F(StationTest, AHoldCompletesAfterOneWaitLessThanItsSteps) {
    struct Case {
        int steps;
        int waits;
    };
    // The first step is taken on the frame the avatar enters, so a hold of 20 needs 19 waits after
    // it, a hold of 2 needs one, and a hold of 1 is done at once.
    for (const Case c : {Case{20, 19}, Case{2, 1}, Case{1, 0}}) {
        SCOPED_TRACE(testing::Message() << "hold of " << c.steps);
        ActionBot* s = Restored(Record(false, true, false, 0, "Empty", 0));
        Hold(s, c.steps);
        Carry({{"Fighter0"}});
        Stand(s, TypeTrigger::StayNewBot);
        Frames(1);
        for (int w = 0; w < c.waits; ++w) {
            EXPECT_FALSE(s->unlockAction) << "placed after " << w << " waits";
            // For 20 steps this reads 19 after the first frame and 1 before the last one.
            EXPECT_EQ(s->currentValueDelay, c.steps - 1 - w);
            Frames(1);
        }
        EXPECT_TRUE(s->unlockAction);
        EXPECT_EQ(s->currentValueDelay, c.steps);
        EXPECT_FLOAT_EQ(Zone(s, TypeTrigger::StayNewBot).FillAmount(), 0) << "reset to empty";
        EXPECT_TRUE(s->triggerActionCoroutine.IsEmpty())
            << "a finished zone routine never blocks the next one";
        Leave();
        Frames(1);
        e.scene.Destroy(&s->gameObject());
        Frames(1);
    }
}

TEST_F(StationTest, LeavingAHoldStartsItOverFromTheFullCount) {
    ActionBot* s = Restored(Record(false, true, false, 0, "Empty", 0));
    Carry({{"Fighter0"}});
    Stand(s, TypeTrigger::StayNewBot);
    // Ten of the 20 steps leave a count of 10, which the bar shows as half full: the fill grows as
    // the count falls.
    Frames(10);
    EXPECT_EQ(s->currentValueDelay, 10);
    EXPECT_FLOAT_EQ(Zone(s, TypeTrigger::StayNewBot).FillAmount(), 0.5f);
    Leave();
    Frames(1);
    EXPECT_EQ(s->currentValueDelay, 20);
    EXPECT_FLOAT_EQ(Zone(s, TypeTrigger::StayNewBot).FillAmount(), 0);
    Stand(s, TypeTrigger::StayNewBot);
    // One frame short of the full 20. Had the ten steps from before the exit been kept, the bot
    // would be placed by now.
    Frames(19);
    EXPECT_FALSE(s->unlockAction);
    Frames(1);
    EXPECT_TRUE(s->unlockAction);
}

TEST_F(StationTest, PlacingAtOnceLetsTheNextZoneStartWithoutWalkingOut) {
    ActionBot* s = Restored(Record(false, true, false, 0, "Empty", 0));
    // The step count belongs to the station, not to a zone, so the merge hold below also completes
    // in a single frame.
    Hold(s, 1);
    // The first Fighter0 taken is placed, and the other one merges with it into Fighter1.
    Carry({{"Fighter0"}, {"Fighter0"}});
    Stand(s, TypeTrigger::StayNewBot);
    Frames(1);
    ASSERT_TRUE(s->unlockAction);
    // The bot zone hides under the avatar, so it never hears it leave.
    Stand(s, TypeTrigger::MergeBot);
    Frames(1);
    EXPECT_EQ(s->placeBot->NameBot, "Fighter1");
}

TEST_F(StationTest, WithNothingToPlaceNoZoneRoutineStartsUntilTheAvatarLeaves) {
    ActionBot* s = Restored(Record(false, true, false, 0, "Empty", 0));
    // The avatar enters with nothing to place, so the routine ends without a hold, but the station
    // keeps its handle until the avatar leaves.
    Stand(s, TypeTrigger::StayNewBot);
    Frames(3);
    EXPECT_FALSE(s->triggerActionCoroutine.IsEmpty());
    // The bot arrives while the avatar is still inside. The 30 frames after it would be enough for
    // a full hold of 20, so an unchanged count shows that none was started.
    Carry({{"Fighter0"}});
    Frames(30);
    EXPECT_FALSE(s->unlockAction) << "the ended routine still holds the station";
    EXPECT_EQ(s->currentValueDelay, 20);
    Leave();
    Frames(1);
    Stand(s, TypeTrigger::StayNewBot);
    Frames(20);
    EXPECT_TRUE(s->unlockAction);
}

TEST_F(StationTest, TheFirstBotBringsSpectatorsAndAPileFiveSecondsLater) {
    ActionBot* s = Restored(Record(false, true, false, 0, "Empty", 0));
    s->isFirstSpawnCoins = false;
    Carry({{"Fighter0"}, {"Fighter1"}});
    // Taken before the hold, because placing the bot removes it from the carried list.
    const Ref<PlayerBot> newest = caesar->botsResource.back();
    Stand(s, TypeTrigger::StayNewBot);
    Frames(20);
    ASSERT_TRUE(s->unlockAction);
    EXPECT_EQ(s->placeBot.get(), newest.get()) << "the newest carried bot";
    EXPECT_EQ(caesar->GetCountBotResource(), 1);
    const Transform& bot = s->placeBot->transform();
    EXPECT_EQ(bot.parent(), &s->transform());
    EXPECT_LT(glm::length(bot.position() - s->stayBotPosition->transform().position()), 1e-4f);
    EXPECT_EQ(bot.localRotation(), s->stayBotPosition->transform().localRotation());
    EXPECT_EQ(Trigger(*s->placeBot), "Boxing");
    EXPECT_TRUE(s->WaitBarBotUi->gameObject().activeSelf());
    EXPECT_EQ(s->WaitBarBotUi->textCount->text(), "6");
    EXPECT_TRUE(s->navMeshObstacle->enabled());
    GameObject* smoke = e.scene.FindObject("FxSmoke");
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(smoke->transform().parent(), &s->transform());
    // The smoke appears two units above the bot, and under the station rather than under the bot.
    EXPECT_LT(glm::length(smoke->transform().position() - (bot.position() + Vec3(0, 2, 0))), 1e-4f);
    EXPECT_TRUE(s->actionBot.front()->activeSelf()) << "the sparring partner works too";
    EXPECT_FALSE(s->arrowTutorial->activeSelf());
    EXPECT_TRUE(Shown(s, TypeTrigger::MergeBot));
    EXPECT_FALSE(Shown(s, TypeTrigger::StayNewBot));
    EXPECT_FALSE(Shown(s, TypeTrigger::PayZone));
    ASSERT_EQ(s->countSpectators.size(), 5u);
    for (const auto& sp : s->countSpectators) {
        // Spectators hang under the park, so they do not belong to the station's own objects.
        EXPECT_EQ(sp->transform().parent(), &park->transform());
        EXPECT_LT(glm::length(sp->_agent->destination() - sp->currentPoint->transform().position()),
                  1e-4f)
            << "walking to its point";
    }
    EXPECT_TRUE(s->countCoins.empty());

    // 100 frames of 0.05 s make the 5 s, and no coin may lie there yet. The eight frames after it
    // leave some slack for the exact frame on which the pile appears.
    Frames(100);  // 5 s after the placement
    EXPECT_TRUE(s->countCoins.empty());
    Frames(8);
    ASSERT_EQ(s->countCoins.size(), 5u) << "one coin per spectator";
    for (const auto& coin : s->countCoins)
        EXPECT_EQ(coin->priceCaesar, 10);
    Frames(3);
    EXPECT_EQ(s->WaitBarBotUi->GetCountTake(), 6) << "the watch waits for the pile";
    const int money = data->userData.money;
    // The loop runs over a copy, so it stays valid if taking a coin changes the station's own
    // list.
    for (const auto& coin : std::vector<Ref<Coin>>(s->countCoins))
        coin->TakeCoin(coin->priceCaesar);
    Frames(2);
    // Five coins of 10 each give 50. The pile as a whole costs the bar two payouts, from 6 to 4,
    // however many coins it had.
    EXPECT_EQ(data->userData.money - money, 50);
    EXPECT_EQ(s->WaitBarBotUi->GetCountTake(), 4);
    for (const auto& sp : s->countSpectators)
        EXPECT_TRUE(sp->delayCoroutine.IsRunning()) << "spectators walk out and back";
}

TEST_F(StationTest, TheBotFallsAsleepOnThePileThatBringsTheCountToZero) {
    // Close to the station, so the walks out and back between piles stay short.
    idle->SpectatorSpawner->transform().SetPosition(Vec3(0, 0, -8));
    // Shipped boxing bar: 6 payouts, 2 per pile.
    ActionBot* s = Restored(Record(true, true, false, 0, "Fighter0", 6));
    // Kept to show later that this very bot is destroyed when a fresh one takes its place; the
    // reference then tests false.
    const Ref<PlayerBot> sleeper = s->placeBot;
    for (int pile = 1; pile <= 3; ++pile) {
        SCOPED_TRACE(testing::Message() << "pile " << pile);
        // The first pile comes with the restored record. The later ones are asked for by name,
        // after 300 frames, or 15 s, of walking out and back.
        if (pile > 1) {
            Frames(300);  // a level later: the spectators are back on their points
            ASSERT_TRUE(s->CallMethod("SpawnCoins"));
        }
        ASSERT_EQ(s->countCoins.size(), 5u);
        // Starts the watch that counts a payout once the pile is gone.
        s->StartCheckCoint();
        for (const auto& coin : std::vector<Ref<Coin>>(s->countCoins))
            coin->TakeCoin(coin->priceCaesar);
        Frames(2);
        // The count goes 4, 2, 0, and only the third pile may put the bot to sleep.
        EXPECT_EQ(s->WaitBarBotUi->GetCountTake(), 6 - 2 * pile);
        EXPECT_EQ(s->isSleepBot, pile == 3);
    }
    EXPECT_EQ(Trigger(*sleeper), "Sleep");
    EXPECT_TRUE(Shown(s, TypeTrigger::StayNewBot));
    EXPECT_FALSE(Shown(s, TypeTrigger::MergeBot));
    Frames(300);
    for (const auto& sp : s->countSpectators) {
        EXPECT_LT(glm::length(sp->transform().position() - sp->spawnPosition), 0.5f)
            << "gone to the spawner and staying there";
        // No return is pending, unlike after an ordinary pile, where this routine brings the
        // spectator back.
        EXPECT_FALSE(sp->delayCoroutine.IsRunning());
    }

    // A fresh bot wakes the station; the same spectators come back, no new ones.
    Hold(s, 1);
    Carry({{"Fighter2"}});
    Stand(s, TypeTrigger::StayNewBot);
    Frames(2);
    EXPECT_FALSE(sleeper) << "the sleeping bot is gone";
    ASSERT_TRUE(s->placeBot);
    EXPECT_EQ(s->placeBot->NameBot, "Fighter2");
    EXPECT_FALSE(s->isSleepBot);
    EXPECT_EQ(s->WaitBarBotUi->GetCountTake(), 6);
    // Still five in the whole scene, so waking the station sent the old spectators back instead of
    // spawning another group.
    EXPECT_EQ(Spectators(), 5);
    Frames(300);
    for (const auto& sp : s->countSpectators)
        EXPECT_LT(
            glm::length(sp->transform().position() - sp->currentPoint->transform().position()),
            0.5f)
            << "back on its point";
}

TEST_F(StationTest, TheStationBotStaysPutWhileTheStationCutsTheWalkableGround) {
    GameObject* ground = e.scene.CreateObject("Ground", &park->transform());
    ground->layer = 8;
    // For a unit box, a centre at -0.25 and a height of 0.5 put the top at 0, level with the
    // station's floor.
    ground->transform().SetLocalPosition(Vec3(0, -0.25, 0));
    ground->transform().SetLocalScale(Vec3(40, 0.5, 40));
    ground->AddComponent<BoxCollider>();
    auto* surface = park->AddComponent<NavMeshSurface>();
    // The mask has only the ground's layer bit set, so the surface is built from the slab and not
    // from other colliders.
    surface->layerMask = 1 << 8;
    ASSERT_TRUE(surface->BuildNavMesh());
    // The slab ends at z -20, exactly where the gate stands, so the gate moves inward to spawn
    // spectators on walkable ground.
    idle->SpectatorSpawner->transform().SetPosition(Vec3(0, 0, -15));
    // Away from where the catalogue spawns its bots, as stations in a park are.
    ActionBot* s = Station(Vec3(8, 0, 6));
    s->SetActionComponents(Record(true, true, false, 0, "Fighter2", 6));
    ASSERT_TRUE(s->navMeshObstacle->enabled());
    Frames(120);
    const Vec3 stay = s->stayBotPosition->transform().position();
    // The station's obstacle is on under its own bot. A bot still steered by the navigation would
    // be pushed off its spot during these 6 s.
    EXPECT_LT(glm::length(s->placeBot->transform().position() - stay), 1e-3f);
    for (const auto& sp : s->countSpectators)
        EXPECT_TRUE(sp->_agent->isOnNavMesh()) << "spectators walk the park's surface";
}

TEST_F(StationTest, MergingReplacesTheStationBotByTheNextLevel) {
    struct Case {
        const char* station;
        std::vector<CaesarComponent> carried;
        const char* want;
        int carriedLeft;
        bool mergeZoneAfter;
    };
    // The second case carries the match below a newer Fighter1, so the merge has to look past the
    // newest bot, and its result is the top level, which hides the zone. In the third case nothing
    // matches, so both bots stay.
    const std::vector<Case> cases = {
        {"Fighter0", {{"Fighter0"}}, "Fighter1", 0, true},
        {"Fighter3", {{"Fighter3"}, {"Fighter1"}}, "Fighter4", 1, false},
        {"Fighter2", {{"Fighter1"}}, "Fighter2", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.station);
        ActionBot* s = Restored(Record(true, true, false, 0, c.station, 1));
        Hold(s, 2);
        const Ref<PlayerBot> old = s->placeBot;
        Carry(c.carried);
        Stand(s, TypeTrigger::MergeBot);
        Frames(3);
        ASSERT_TRUE(s->placeBot);
        EXPECT_EQ(s->placeBot->NameBot, c.want);
        EXPECT_EQ(caesar->GetCountBotResource(), c.carriedLeft);
        EXPECT_EQ(Shown(s, TypeTrigger::MergeBot), c.mergeZoneAfter);
        const bool merged = std::string(c.want) != c.station;
        EXPECT_EQ(!old, merged) << "the old station bot is destroyed";
        if (merged) {
            EXPECT_EQ(s->placeBot->transform().parent(), &s->transform());
            EXPECT_EQ(Trigger(*s->placeBot), "Boxing");
            // The record started with 1 payout left, so 6 shows that the merge refilled the bar.
            EXPECT_EQ(s->WaitBarBotUi->GetCountTake(), 6) << "a fresh bar";
        }
        Leave();
        // Bots left over in the second and third cases are destroyed and the list is cleared, so
        // no reference to a destroyed bot reaches the next case.
        for (const auto& b : caesar->botsResource)
            e.scene.Destroy(&b->gameObject());
        caesar->botsResource.clear();
        Frames(1);
        e.scene.Destroy(&s->gameObject());
        Frames(1);
    }
}

TEST_F(StationTest, AMergeWithNoNextLevelKeepsBothBots) {
    // A chain shorter than the bots it holds: the merge zone shows, but nothing comes back.
    manager->charactersFighterLvlUp.pop_back();
    ActionBot* s = Restored(Record(true, true, false, 0, "Fighter4", 6));
    ASSERT_TRUE(Shown(s, TypeTrigger::MergeBot));
    Hold(s, 1);
    const Ref<PlayerBot> old = s->placeBot;
    Carry({{"Fighter4"}});
    Stand(s, TypeTrigger::MergeBot);
    Frames(2);
    EXPECT_TRUE(old);
    EXPECT_EQ(s->placeBot.get(), old.get());
    EXPECT_TRUE(s->unlockAction);
    // The carried bot must not be used up by a merge that yields nothing.
    EXPECT_EQ(caesar->GetCountBotResource(), 1);
}

TEST_F(StationTest, ARecordRestoresTheStationItDescribes) {
    struct Case {
        const char* name;
        IdleComponent record;
        bool pay, bot, merge;
        const char* material;
        const char* placed;  // "" for none
        int spectators;
        int coins;
    };
    const std::vector<Case> cases = {
        {"for sale", Record(false, false, false, 40, "Empty", 0), true, false, false, "Hologram",
         "", 0, 0},
        {"paid", Record(false, true, false, 0, "Empty", 0), false, true, false, "Wood", "", 0, 0},
        {"working", Record(true, true, false, 0, "Fighter0", 4), false, false, true, "Wood",
         "Fighter0", 5, 5},
        {"working at the top", Record(true, true, false, 0, "Fighter4", 2), false, false, false,
         "Wood", "Fighter4", 5, 5},
        {"asleep", Record(true, true, true, 0, "Fighter1", 0), false, true, false, "Wood",
         "Fighter1", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Spectators of an earlier case may still be in the park, so only the difference belongs
        // to this station.
        const int spectatorsBefore = Spectators();
        ActionBot* s = Restored(c.record);
        EXPECT_EQ(Shown(s, TypeTrigger::PayZone), c.pay);
        EXPECT_EQ(Shown(s, TypeTrigger::StayNewBot), c.bot);
        EXPECT_EQ(Shown(s, TypeTrigger::MergeBot), c.merge);
        EXPECT_EQ(ModelMaterial(s), c.material);
        EXPECT_EQ(Price(s), std::to_string(c.record.currentPrice) + "$");
        EXPECT_EQ(s->WaitBarBotUi->textCount->text(), std::to_string(c.record.lastCountTake));
        EXPECT_EQ(Spectators() - spectatorsBefore, c.spectators);
        EXPECT_EQ(static_cast<int>(s->countCoins.size()), c.coins);
        for (const auto& sp : s->countSpectators) {
            // No frame has run since the restore, so spectators must be put on their points
            // directly, not sent walking from the gate. That is why the comparison is exact.
            EXPECT_EQ(sp->transform().position(), sp->currentPoint->transform().position());
            EXPECT_EQ(sp->transform().rotation(), sp->currentPoint->transform().rotation());
        }
        if (*c.placed) {
            ASSERT_TRUE(s->placeBot);
            EXPECT_EQ(s->placeBot->NameBot, c.placed);
            EXPECT_EQ(s->placeBot->transform().parent(), &s->transform());
            EXPECT_TRUE(s->placeBot->isAddToList && s->placeBot->isRemoveToList)
                << "deaf to the track's contacts";
            EXPECT_TRUE(s->WaitBarBotUi->gameObject().activeSelf());
        } else {
            EXPECT_FALSE(s->placeBot);
            EXPECT_FALSE(s->WaitBarBotUi->gameObject().activeSelf());
        }
        // Reads the record back from the live station, so that saving right after loading changes
        // none of its fields.
        const IdleComponent back = s->GetActionComponents();
        EXPECT_EQ(back.unlockAction, c.record.unlockAction);
        EXPECT_EQ(back.isPay, c.record.isPay);
        EXPECT_EQ(back.isSleep, c.record.isSleep);
        EXPECT_EQ(back.currentPrice, c.record.currentPrice);
        EXPECT_EQ(back.nameBot, c.record.nameBot);
        EXPECT_EQ(back.lastCountTake, c.record.lastCountTake);
        EXPECT_EQ(back.isFirstSpawnCoins, c.record.isFirstSpawnCoins);
        e.scene.Destroy(&s->gameObject());
        Frames(1);
    }
}

TEST_F(StationTest, APartPaidStationShowsItsProgress) {
    ActionBot* s = Restored(Record(false, false, false, 40, "Empty", 0));
    Frames(1);
    // 40 of 100 is still owed, so 60 is paid and the bar stands at 0.6.
    EXPECT_FLOAT_EQ(Zone(s, TypeTrigger::PayZone).imageFill->fillAmount, 0.6f);
}

TEST_F(StationTest, ARecordNamingAnUnknownBotLeavesTheStationPaidAndEmpty) {
    // Drops the lines from the set-up, so the count below covers this restore alone.
    e.log.ClearHistory();
    ActionBot* s = Restored(Record(true, true, false, 0, "Ghost", 4));
    // The record claims a working station. Without its bot that claim is dropped, but the payment
    // is kept, so the player does not pay twice.
    EXPECT_FALSE(s->unlockAction);
    EXPECT_TRUE(s->isPay);
    EXPECT_FALSE(s->placeBot);
    EXPECT_FALSE(Shown(s, TypeTrigger::PayZone));
    EXPECT_TRUE(Shown(s, TypeTrigger::StayNewBot));
    EXPECT_FALSE(Shown(s, TypeTrigger::MergeBot));
    EXPECT_EQ(ModelMaterial(s), "Wood");
    EXPECT_EQ(Spectators(), 0);
    EXPECT_TRUE(s->countCoins.empty());
    const auto& log = e.log.history();
    ASSERT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& l) { return l.find("Ghost") != l.npos; }),
              1);
    // The unknown name is not written back, so the next load of this record starts from an
    // ordinary paid station.
    EXPECT_EQ(s->GetActionComponents().nameBot, "Empty");
    Carry({{"Fighter0"}});
    Stand(s, TypeTrigger::StayNewBot);
    Frames(20);
    EXPECT_TRUE(s->unlockAction) << "a new bot can be placed";
}

TEST_F(StationTest, AWorkingStationWithoutPointsCountsAPayoutAsSoonAsItsWatchStarts) {
    ActionBot* s = Station();
    // Cleared before the record is applied, as the restore is what places spectators. No points
    // means no spectators and so no coins.
    s->spectatorsPoints->listPositions.clear();
    s->SetActionComponents(Record(true, true, false, 0, "Fighter0", 6));
    EXPECT_TRUE(s->countCoins.empty());
    s->StartCheckCoint();
    // An empty pile counts as collected, so one payout of 2 goes at once, from 6 to 4, without a
    // frame being run.
    EXPECT_EQ(s->WaitBarBotUi->GetCountTake(), 4);
}

TEST_F(StationTest, TheArrowShowsExactlyWhileTheStationHasNoBot) {
    ActionBot* empty = Restored(Record(false, true, false, 0, "Empty", 0));
    ActionBot* working = Restored(Record(true, true, false, 0, "Fighter0", 6));
    // Both values must give the same picture: the arrow follows the station's state and not the
    // argument.
    for (bool value : {true, false}) {
        empty->ArrowTutorial(value);
        working->ArrowTutorial(value);
        EXPECT_TRUE(empty->arrowTutorial->activeSelf());
        EXPECT_FALSE(working->arrowTutorial->activeSelf());
    }
}

TEST_F(StationTest, ShowingTheParkAgainReplaysTheStationsAnimation) {
    ActionBot* working = Restored(Record(true, true, false, 0, "Fighter0", 6));
    ActionBot* asleep = Restored(Record(true, true, true, 0, "Fighter1", 0));
    park->SetActive(false);
    // Overwrites the last trigger while the park is hidden. Without this, the checks below would
    // pass on the triggers left from the restore.
    working->placeBot->PlayAnimation("Idle");
    asleep->placeBot->PlayAnimation("Idle");
    park->SetActive(true);
    // No frame runs after the park is shown, so the replay has to happen during the activation
    // itself.
    EXPECT_EQ(Trigger(*working->placeBot), "Boxing");
    EXPECT_EQ(Trigger(*asleep->placeBot), "Sleep");
    const Animator& partner = *working->actionBot.front()->GetComponent<Animator>();
    EXPECT_EQ(partner.lastTrigger(), "Boxing");
}

}  // namespace
}  // namespace cf
