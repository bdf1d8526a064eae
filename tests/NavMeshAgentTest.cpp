/*
 * Drives a single agent on an otherwise empty engine with fixed steps of 1/60 second and reads its
 * transform to check travel, facing, arrival and the states in which it must not move.
 */
#include <gtest/gtest.h>

#include "platform/Engine.h"
#include "platform/Math3D.h"
#include "platform/NavMeshAgent.h"

namespace cf {
namespace {

TEST(NavMeshAgentTest, WalksAtItsSpeedFacingTheWayAndStopsAtTheDestination) {
    Engine e;
    auto* o = e.scene.CreateObject("bot");
    auto* agent = o->AddComponent<NavMeshAgent>();
    agent->speed = 6;
    e.Frame(1.0 / 60);
    ASSERT_TRUE(agent->SetDestination(Vec3(3, 0, 0)));
    for (int i = 0; i < 30; ++i)
        e.Frame(1.0 / 60);
    // Thirty steps use up exactly the time the trip needs, so the tolerance only absorbs rounding.
    EXPECT_NEAR(o->transform().position().x, 3, 1e-4);  // 6 units/s for 0.5 s
    EXPECT_NEAR(agent->remainingDistance(), 0, 1e-4);
    const Vec3 fwd = o->transform().forward();
    EXPECT_NEAR(fwd.x, 1, 1e-3);
    for (int i = 0; i < 30; ++i)
        e.Frame(1.0 / 60);
    EXPECT_NEAR(o->transform().position().x, 3, 1e-4);  // no overshoot
}

TEST(NavMeshAgentTest, DisabledOrStoppedAgentsStandStill) {
    Engine e;
    auto* o = e.scene.CreateObject("bot");
    auto* agent = o->AddComponent<NavMeshAgent>();
    e.Frame(1.0 / 60);
    agent->SetDestination(Vec3(0, 0, 5));
    agent->isStopped = true;
    e.Frame(1.0 / 60);
    EXPECT_EQ(o->transform().position(), Vec3(0));
    agent->isStopped = false;
    agent->SetEnabled(false);
    // A disabled agent refuses a new destination by returning false.
    EXPECT_FALSE(agent->SetDestination(Vec3(0, 0, 9)));
    e.Frame(1.0 / 60);
    EXPECT_EQ(o->transform().position(), Vec3(0));
    // The agent is enabled and not stopped here, so this step covers frozen game time.
    e.time.scale = 0;
    agent->SetEnabled(true);
    e.Frame(1.0 / 60);
    EXPECT_EQ(o->transform().position(), Vec3(0));
}

}  // namespace
}  // namespace cf
