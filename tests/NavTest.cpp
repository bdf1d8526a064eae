/*
 * Exercises baking a walkable mesh from box colliders and moving agents over it, all inside a
 * private engine stepped by hand. A typical test lays floor boxes under one arena object, has the
 * surface component bake them, spawns agents, runs a frame so they settle on the mesh, then sets
 * destinations and steps frames while checking positions. That order matters, because an agent is
 * asked about the mesh after the bake and a first frame. Parameterised fixtures run one scenario
 * over several ways to block, open, lose, idle or starve the mesh. The last tests compare whole
 * runs for exact equality, so they use their own engines or bake raw geometry directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/NavMeshAgent.h"
#include "platform/nav/NavMeshData.h"
#include "platform/nav/NavMeshObstacle.h"
#include "platform/nav/NavMeshSurface.h"
#include "platform/nav/NavSystem.h"
#include "platform/nav/NavigationWorld.h"
#include "platform/physics/BoxCollider.h"

namespace cf {
namespace {

// A layer index, not a mask: it goes into an object's layer as it is, and into a surface's mask as
// 1 << 8, which is 256.
constexpr int kGround = 8;
// Simulated time, independent of the wall clock. Sixty calls of Frame make one second, so loop
// bounds such as 4 * 60 read as seconds times frames.
constexpr double kDt = 1.0 / 60;

// Leaves out y on purpose: the walked mesh may lie slightly above or below the floor, which the
// tests allow for with a separate 0.1 tolerance on height. For (1, 5, 2) and (4, 0, 6) the result
// is 5.
float Flat(const Vec3& a, const Vec3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// An arena: a surface object whose children are box colliders; floors have their top at y 0.
class NavTest : public ::testing::Test {
  public:
    // The helpers below are public because the cases of NavEmptyTest call them from plain lambdas,
    // outside the class. The arena object has to exist first, since Box parents what it creates to
    // it.
    NavTest() {
        e.log.SetEcho(false);
        e.SetDeterministic(11);
        arena = e.scene.CreateObject("arena");
        surface = arena->AddComponent<NavMeshSurface>();
        // Boxes on layer 8 count as ground for this surface. A box on another layer gives no
        // floor, as the OnlyOtherLayers case shows, yet it still blocks the way, as the layer 0
        // walls show.
        surface->layerMask = 1 << kGround;
    }

    // The center is local to the arena, which stays at the origin, so it can be read as a world
    // position. The collider comes back so that a caller can turn it into a trigger, disable it or
    // resize it before the bake.
    BoxCollider* Box(const std::string& name, const Vec3& center, const Vec3& size,
                     int layer = kGround) {
        // Parenting to the arena is what makes the box part of the bake: the surface gathers the
        // colliders below its own object.
        GameObject* o = e.scene.CreateObject(name, &arena->transform());
        o->layer = layer;
        o->transform().SetLocalPosition(center);
        o->AddComponent<BoxCollider>()->size = size;
        return o->GetComponent<BoxCollider>();
    }
    // A floor of four 10 x 10 slabs, 20 x 20 in all, centred on the origin.
    void Floor() {
        // The low bit of i picks the side in x and the high bit the side in z: 0 gives (-5, -5), 1
        // gives (5, -5), 2 gives (-5, 5) and 3 gives (5, 5). A centre at y -0.25 with a height of
        // 0.5 puts the top at 0.
        for (int i = 0; i < 4; ++i)
            Box("floor", Vec3(i % 2 ? 5 : -5, -0.25f, i / 2 ? 5 : -5), Vec3(10, 0.5f, 10));
    }
    // The agent has no parent, so destroying the arena leaves it alive. Callers run a frame after
    // this before they rely on the agent being on the mesh.
    NavMeshAgent* Agent(const Vec3& at, float speed = 4) {
        GameObject* o = e.scene.CreateObject("bot");
        o->transform().SetLocalPosition(at);
        auto* a = o->AddComponent<NavMeshAgent>();
        a->speed = speed;
        return a;
    }
    // Frames until the agent is at its target or the time is up; true when it got there.
    bool WalkTo(NavMeshAgent* a, const Vec3& target, float seconds = 15) {
        // EXPECT rather than ASSERT, because ASSERT returns without a value and so needs a
        // function returning void. A refused destination is recorded as a failure and the walk is
        // still tried.
        EXPECT_TRUE(a->SetDestination(target));
        // The default 15 seconds are 900 frames. At speed 4 that allows about 60 units of walking,
        // far more than the longest way across the 20 x 20 floor.
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            e.Frame(kDt);
            // At speed 4 an agent covers about 0.067 in a frame, so it can't step over a circle of
            // radius 0.1. The function returns at once, while the agent may still be moving its
            // last few centimetres.
            if (Flat(a->transform().position(), target) < 0.1f)
                return true;
        }
        return false;
    }

  protected:
    // Owns the scene and with it whatever the two pointers below refer to. Those pointers are
    // borrowed, and they dangle once a test has destroyed the arena.
    Engine e;
    GameObject* arena = nullptr;
    NavMeshSurface* surface = nullptr;
};

TEST_F(NavTest, AgentWalksTheMeshToItsDestinationFacingTheWay) {
    Floor();
    // ASSERT, since without a mesh the remaining checks would measure straight-line movement
    // instead.
    ASSERT_TRUE(surface->BuildNavMesh());
    EXPECT_GT(surface->polygonCount(), 0);
    NavMeshAgent* a = Agent(Vec3(-7, 0, -7));
    e.Frame(kDt);
    ASSERT_TRUE(a->isOnNavMesh());
    // The way is 14 in x and 13 in z, about 19.1 units. The first 60 frames cover up to 4 of them
    // at speed 4, and the 300 frames of the second loop allow 20 more.
    ASSERT_TRUE(a->SetDestination(Vec3(7, 0, 6)));
    for (int i = 0; i < 60; ++i)
        e.Frame(kDt);
    // Under way: facing along its velocity, standing on the floor.
    const Vec3 v = a->velocity();
    // Also guards the next line: normalising a zero velocity would give NaN instead of a
    // direction.
    ASSERT_GT(glm::length(v), 3.0f);
    // A dot product above 0.99 between unit vectors means the two directions are within about 8
    // degrees of each other.
    EXPECT_GT(glm::dot(a->transform().forward(), glm::normalize(Vec3(v.x, 0, v.z))), 0.99f);
    EXPECT_NEAR(a->transform().position().y, 0, 0.1);
    // With nothing in the way the path is one straight segment, so its remaining length has to
    // match the flat distance. Round a wall this would not hold.
    EXPECT_NEAR(a->remainingDistance(), Flat(a->transform().position(), Vec3(7, 0, 6)), 0.1);
    for (int i = 0; i < 300 && a->remainingDistance() > 0.02f; ++i)
        e.Frame(kDt);
    EXPECT_LT(Flat(a->transform().position(), Vec3(7, 0, 6)), 0.05f);
    EXPECT_LT(Flat(a->pathEndPosition(), Vec3(7, 0, 6)), 0.05f);
}

// A wall across the floor from z -10 to z 3, leaving a gap to walk round by.
struct WallCase {
    const char* name;
    // Zero or more makes the wall a box collider on that layer, which the bake itself takes into
    // account. The value -1 makes it an obstacle component on an object outside the arena.
    int wallLayer;  // -1: a carving obstacle instead of a collider
};
// GoogleTest finds this by argument-dependent lookup and prints the name for a failing case
// instead of the raw bytes of the struct.
void PrintTo(const WallCase& c, std::ostream* os) {
    *os << c.name;
}

class NavWallTest : public NavTest, public ::testing::WithParamInterface<WallCase> {};

TEST_P(NavWallTest, AgentGoesRoundTheWallNeverThroughIt) {
    Floor();
    // Centre and size give x from -0.25 to 0.25, y from 0 to 2 and z from -10 to 3. One end meets
    // the floor's edge, so the only opening is from z 3 to z 10.
    const Vec3 wallCenter(0, 1, -3.5f), wallSize(0.5f, 2, 13);
    if (GetParam().wallLayer >= 0) {
        Box("wall", wallCenter, wallSize, GetParam().wallLayer);
    } else {
        GameObject* o = e.scene.CreateObject("wall");
        o->transform().SetLocalPosition(wallCenter);
        // The obstacle is given the same extent as the box walls, so the footprint check below
        // holds for all three cases unchanged.
        o->AddComponent<NavMeshObstacle>()->size = wallSize;
    }
    ASSERT_TRUE(surface->BuildNavMesh());
    NavMeshAgent* a = Agent(Vec3(-5, 0, -3));
    e.Frame(kDt);
    // Start and target share z -3, so the straight line between them runs through the wall.
    // Reaching the target requires a detour past z 3.
    const Vec3 target(5, 0, -3);
    ASSERT_TRUE(a->SetDestination(target));
    bool arrived = false;
    for (int i = 0; i < 15 * 60 && !arrived; ++i) {
        e.Frame(kDt);
        const Vec3 p = a->transform().position();
        // Clear of the wall's footprint by most of an agent radius.
        const float dx = std::max(std::fabs(p.x) - 0.25f, 0.0f), dz = std::max(p.z - 3, 0.0f);
        // The distance is measured to the nearest point of the footprint. At (0, 3.3) dx is 0 and
        // dz 0.3, which passes; at (0.4, 0) dx is 0.15 and dz 0, which fails. The end at z -10
        // needs no term, because the floor stops there too.
        ASSERT_GE(std::hypot(dx, dz), 0.2f)
            << "into the wall at " << p.x << ", " << p.z << " after " << i << " frames";
        arrived = Flat(p, target) < 0.1f;
    }
    EXPECT_TRUE(arrived);
}

// The names become part of the test names, where GoogleTest accepts only letters, digits and
// underscores, so new cases must be named without spaces or dashes.
INSTANTIATE_TEST_SUITE_P(Walls, NavWallTest,
                         ::testing::Values(WallCase{"BlockingColliderOffTheGroundLayers", 0},
                                           WallCase{"GroundBoxTooHighToClimb", kGround},
                                           WallCase{"CarvingObstacle", -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// A carving door in the wall's gap, and a way to open it again.
struct DoorCase {
    const char* name;
    NavMeshObstacleShape shape;
    // A plain function pointer, so the lambdas in the case list can't capture. Whatever a case
    // needs reaches it through the two arguments.
    void (*open)(Engine&, NavMeshObstacle&);
};
void PrintTo(const DoorCase& c, std::ostream* os) {
    *os << c.name;
}

class NavDoorTest : public NavTest, public ::testing::WithParamInterface<DoorCase> {};

TEST_P(NavDoorTest, CarvingObstacleClosesTheGapUntilItIsOpened) {
    Floor();
    Box("wall", Vec3(0, 1, -3.5f), Vec3(0.5f, 2, 13), 0);
    // Baked before the door exists, so the obstacle has to cut into a finished mesh, and opening
    // it has to give the area back without another build.
    ASSERT_TRUE(surface->BuildNavMesh());
    GameObject* door = e.scene.CreateObject("door");
    door->transform().SetLocalPosition(Vec3(0, 1, 6.5f));
    auto* obstacle = door->AddComponent<NavMeshObstacle>();
    obstacle->shape = GetParam().shape;
    // Size and radius are both set so that one set-up serves both shapes. The box spans z 6.5 ±
    // 3.5, and the capsule's radius of 3.5 covers the same stretch from 3 to 10, which is exactly
    // the gap.
    obstacle->size = Vec3(1, 2, 7);
    obstacle->radius = 3.5f;
    NavMeshAgent* a = Agent(Vec3(-5, 0, -3));
    e.Frame(kDt);
    const Vec3 target(5, 0, -3);
    // Accepted although the target can't be reached: the agent gets a partial path, whose end is
    // checked after the wait.
    ASSERT_TRUE(a->SetDestination(target));
    // Eight seconds at speed 4 would do for 32 units, so an agent that could get through would
    // have crossed by the end of this loop.
    for (int i = 0; i < 8 * 60; ++i) {
        e.Frame(kDt);
        ASSERT_LT(a->transform().position().x, 0) << "crossed after " << i << " frames";
    }
    // The path ends on this side, as near the target as the closed mesh lets it.
    EXPECT_LT(a->pathEndPosition().x, 0);
    // The destination is not set again afterwards. The agent has to notice the changed mesh and
    // find the way from its old request.
    GetParam().open(e, *obstacle);
    bool arrived = false;
    for (int i = 0; i < 15 * 60 && !arrived; ++i) {
        e.Frame(kDt);
        arrived = Flat(a->transform().position(), target) < 0.1f;
    }
    EXPECT_TRUE(arrived);
}

INSTANTIATE_TEST_SUITE_P(
    Doors, NavDoorTest,
    ::testing::Values(DoorCase{"BoxDisabled", NavMeshObstacleShape::Box,
                               [](Engine&, NavMeshObstacle& o) { o.SetEnabled(false); }},
                      DoorCase{"CapsuleDisabled", NavMeshObstacleShape::Capsule,
                               [](Engine&, NavMeshObstacle& o) { o.SetEnabled(false); }},
                      DoorCase{"CarvingTurnedOff", NavMeshObstacleShape::Box,
                               [](Engine&, NavMeshObstacle& o) { o.carving = false; }},
                      DoorCase{"BoxMovedAside", NavMeshObstacleShape::Box,
                               [](Engine&, NavMeshObstacle& o) {
                                   // After the quarter turn below, the 7 long side lies along x.
                                   // The door then covers x -8.5 to -1.5 and z 7.5 to 8.5, which
                                   // leaves the gap at x 0 open.
                                   o.transform().SetLocalPosition(Vec3(-5, 1, 8));
                                   o.transform().SetLocalRotation(
                                       glm::angleAxis(1.5708f, Vec3(0, 1, 0)));
                               }},
                      DoorCase{
                          "BoxDestroyed", NavMeshObstacleShape::Box,
                          [](Engine& e, NavMeshObstacle& o) { e.scene.Destroy(&o.gameObject()); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Ways a mesh goes away under walking agents.
struct LossCase {
    const char* name;
    // The surface is handed over as well as its object, because one case strips the data, another
    // disables the component and the third destroys the whole arena.
    void (*lose)(Engine&, GameObject& arena, NavMeshSurface& surface);
};
void PrintTo(const LossCase& c, std::ostream* os) {
    *os << c.name;
}

class NavLossTest : public NavTest, public ::testing::WithParamInterface<LossCase> {};

// Six agents start at x -6, -4, -2, 0, 2 and 4 and walk 12 units along z on parallel lanes. The
// mesh is taken away after half a second, with all of them on their way.
TEST_P(NavLossTest, AgentsOnALostMeshCarryOnInStraightLines) {
    Floor();
    ASSERT_TRUE(surface->BuildNavMesh());
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < 6; ++i)
        agents.push_back(Agent(Vec3(-6 + 2.0f * static_cast<float>(i), 0, -6)));
    e.Frame(kDt);
    for (NavMeshAgent* a : agents)
        ASSERT_TRUE(a->SetDestination(a->transform().position() + Vec3(0, 0, 12)));
    for (int i = 0; i < 30; ++i)
        e.Frame(kDt);
    // After the ArenaDestroyed case the arena and surface members point at destroyed objects, so
    // nothing below may use them.
    GetParam().lose(e, *arena, *surface);
    std::vector<Vec3> before;
    for (NavMeshAgent* a : agents)
        before.push_back(a->transform().position());
    // 200 frames at speed 4 cover about 13.3 units, enough for the full 12 even if nothing had
    // been walked before the loss.
    for (int frame = 0; frame < 200; ++frame) {
        e.Frame(kDt);
        for (size_t i = 0; i < agents.size(); ++i) {
            const Vec3 p = agents[i]->transform().position();
            // One frame at speed 4 is about 0.067 units. The check catches an agent that jumps
            // when it goes from the mesh to straight-line movement, which a look at the end
            // position alone would miss.
            ASSERT_LE(glm::length(p - before[i]), 4 * kDt + 1e-3) << "agent " << i;
            before[i] = p;
        }
    }
    for (NavMeshAgent* a : agents) {
        EXPECT_FALSE(a->isOnNavMesh());
        EXPECT_LT(Flat(a->transform().position(), a->destination()), 0.05f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Losses, NavLossTest,
    ::testing::Values(LossCase{"RemoveData",
                               [](Engine&, GameObject&, NavMeshSurface& s) { s.RemoveData(); }},
                      LossCase{"SurfaceDisabled", [](Engine&, GameObject&,
                                                     NavMeshSurface& s) { s.SetEnabled(false); }},
                      LossCase{"ArenaDestroyed",
                               [](Engine& e, GameObject& arena, NavMeshSurface&) {
                                   e.scene.Destroy(&arena);
                                   // Destroy takes effect at the end of a frame, so one is run
                                   // here. The positions to compare with are taken after this,
                                   // which keeps that frame's movement out of the measurement.
                                   e.Frame(kDt);
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NavTest, RebuildingPutsAgentsBackOnTheMesh) {
    Floor();
    ASSERT_TRUE(surface->BuildNavMesh());
    NavMeshAgent* a = Agent(Vec3(0, 0, 0));
    e.Frame(kDt);
    surface->RemoveData();
    // Checked without a frame in between: dropping the data takes the agent off the mesh at once,
    // and the rebuild below puts it back just as promptly.
    EXPECT_FALSE(a->isOnNavMesh());
    ASSERT_TRUE(surface->BuildNavMesh());
    EXPECT_TRUE(a->isOnNavMesh());
    EXPECT_TRUE(WalkTo(a, Vec3(5, 0, 5)));
}

// The same colliders with the same settings are baked once, whichever surface asks; any change
// to them bakes anew.
TEST_F(NavTest, TheSameGeometryIsBakedOnceAndAChangedOneAgain) {
    Floor();
    const NavSystem& nav = e.navigation.system();
    ASSERT_TRUE(surface->BuildNavMesh());
    const int polygons = surface->polygonCount();
    // Changing one slab of the four is enough, since what decides about a new bake is the whole
    // set of colliders and settings.
    BoxCollider* slab = arena->GetComponentsInChildren<BoxCollider>().front();
    struct Step {
        const char* name;
        std::function<void()> change;
        // A running total and not a count per step, so the expected values depend on the order of
        // the list. A step inserted in the middle shifts the totals after it.
        int bakes;  // bakes run so far, after this step's rebuild
    };
    const std::vector<Step> steps = {
        {"built again", [] {}, 1},
        {"a slab moved",
         [&] {
             Transform& t = slab->transform();
             t.SetLocalPosition(t.localPosition() + Vec3(0.5f, 0, 0));
         },
         2},
        {"moved back: the first bake is still kept",
         [&] {
             // Half a unit is exact in binary floating point, so -5 + 0.5 - 0.5 gives back exactly
             // -5 and the geometry equals the first one again.
             Transform& t = slab->transform();
             t.SetLocalPosition(t.localPosition() + Vec3(-0.5f, 0, 0));
         },
         2},
        {"built again with nothing changed", [] {}, 2},
        {"a slab grown", [&] { slab->size.z = 12; }, 3},
        {"a setting changed",
         [&] {
             // Undoes the previous step before changing the radius. The colliders are then the
             // first ones again, and the single new bake is due to the setting.
             slab->size.z = 10;
             surface->agentRadius = 0.4f;
         },
         4},
        {"a wall added",
         [&] {
             // Puts the radius back in the same way, so that disabling the wall after the loop is
             // all it takes to return to the starting state.
             surface->agentRadius = 0.5f;
             Box("wall", Vec3(0, 1, 0), Vec3(0.5f, 2, 6), 0);
         },
         5},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        ASSERT_TRUE(surface->BuildNavMesh());
        EXPECT_EQ(nav.bakes(), step.bakes);
    }
    // Back to the first colliders, baked three bakes ago and kept no longer: baked again, to
    // the same mesh, which agents walk across.
    for (auto* c : arena->GetComponentsInChildren<BoxCollider>())
        if (c->gameObject().name == "wall")
            c->SetEnabled(false);
    ASSERT_TRUE(surface->BuildNavMesh());
    EXPECT_EQ(nav.bakes(), 6);
    EXPECT_EQ(surface->polygonCount(), polygons);
    NavMeshAgent* a = Agent(Vec3(-7, 0, -7));
    e.Frame(kDt);
    EXPECT_TRUE(WalkTo(a, Vec3(7, 0, 7)));
}

// Ways to take an agent off duty.
struct IdleCase {
    const char* name;
    void (*set)(NavMeshAgent&, bool on);
};
void PrintTo(const IdleCase& c, std::ostream* os) {
    *os << c.name;
}

class NavIdleTest : public NavTest, public ::testing::WithParamInterface<IdleCase> {};

TEST_P(NavIdleTest, AnAgentOffDutyLeavesItsObjectAloneAndResumesWhereItIsPut) {
    Floor();
    ASSERT_TRUE(surface->BuildNavMesh());
    NavMeshAgent* a = Agent(Vec3(-6, 0, 0));
    e.Frame(kDt);
    ASSERT_TRUE(a->SetDestination(Vec3(6, 0, 0)));
    for (int i = 0; i < 20; ++i)
        e.Frame(kDt);
    // Taken off duty in the middle of a walk with a destination still set, the situation in which
    // a leftover path could keep moving the object.
    GetParam().set(*a, false);
    Transform& t = a->transform();
    // Three units above the floor, a place the agent would not keep if it were still being held to
    // the mesh.
    t.SetPosition(Vec3(0, 3, 5));
    const Quat turned = t.rotation();
    for (int i = 0; i < 60; ++i) {
        e.Frame(kDt);
        // Exact comparison, because nothing may write to the transform at all; a tolerance would
        // hide a slow drift.
        ASSERT_EQ(t.position(), Vec3(0, 3, 5));
        ASSERT_EQ(t.rotation(), turned);
    }
    // Back on the floor before it is switched on, since the agent joins the mesh from where it
    // stands at that moment. The next check expects it there without a frame in between.
    t.SetPosition(Vec3(0, 0, 5));
    GetParam().set(*a, true);
    EXPECT_TRUE(a->isOnNavMesh());
    EXPECT_TRUE(WalkTo(a, Vec3(6, 0, 5)));
}

INSTANTIATE_TEST_SUITE_P(
    Idle, NavIdleTest,
    ::testing::Values(IdleCase{"Disabled", [](NavMeshAgent& a, bool on) { a.SetEnabled(on); }},
                      IdleCase{"ObjectInactive",
                               [](NavMeshAgent& a, bool on) { a.gameObject().SetActive(on); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NavTest, SpeedZeroStandsStillEvenWhenWalkedIntoAndSpeedTakesEffectAtOnce) {
    Floor();
    ASSERT_TRUE(surface->BuildNavMesh());
    NavMeshAgent* still = Agent(Vec3(0, 0, 0), 0);
    // Walking straight into it: without avoidance it does not steer round.
    NavMeshAgent* walker = Agent(Vec3(-6, 0, 0.1f));
    walker->obstacleAvoidanceType = ObstacleAvoidanceType::NoObstacleAvoidance;
    e.Frame(kDt);
    // Taken after the first frame, so the small shift from settling on the mesh does not count as
    // movement.
    const Vec3 at = still->transform().position();
    ASSERT_TRUE(still->SetDestination(Vec3(0, 0, 8)));
    ASSERT_TRUE(walker->SetDestination(Vec3(6, 0, 0)));
    // The walker needs 3 seconds for its 12 units at speed 4, so in 4 seconds it has time to reach
    // the standing agent and press on past it.
    for (int i = 0; i < 4 * 60; ++i) {
        e.Frame(kDt);
        ASSERT_LT(glm::length(still->transform().position() - at), 1e-4f);
    }
    // Across the open floor, each frame covers speed x frame time from the next frame on.
    for (const float speed : {2.0f, 5.0f, 1.0f}) {
        // The speeds go up and then down, so an agent that gathers or loses speed over several
        // frames would miss the band in either direction.
        still->speed = speed;
        Vec3 from = still->transform().position();
        e.Frame(kDt);
        for (int i = 0; i < 3; ++i) {
            const Vec3 to = still->transform().position();
            // The band is a tenth of the expected step: at speed 2 the step is about 0.0333, give
            // or take 0.0033. The first round measures the very first frame after the change.
            EXPECT_NEAR(Flat(to, from), speed * kDt, 0.1 * speed * kDt) << "speed " << speed;
            from = to;
            e.Frame(kDt);
        }
    }
}

TEST_F(NavTest, MoveSlidesAlongTheSurfaceAndStopsAtItsEdge) {
    Floor();
    ASSERT_TRUE(surface->BuildNavMesh());
    NavMeshAgent* a = Agent(Vec3(8, 0, 2));
    e.Frame(kDt);
    // Takes effect within the call; the position is read back before another frame has run.
    a->Move(Vec3(0.5f, 0, 0));
    EXPECT_NEAR(a->transform().position().x, 8.5f, 1e-3);
    // Asks for x 13.5, well off the floor. The part across the edge is cut off near 9.5, while the
    // part along it is kept, taking z from 2 to 3.
    a->Move(Vec3(5, 0, 1));
    const Vec3 p = a->transform().position();
    // The mesh keeps an agent radius from the floor's edge at x 10.
    EXPECT_GT(p.x, 9.3f);
    EXPECT_LT(p.x, 9.6f);
    EXPECT_NEAR(p.z, 3, 0.05);
    EXPECT_NEAR(p.y, 0, 0.1);
    e.Frame(kDt);
    // With no destination set, the next frame must leave the agent where Move put it.
    EXPECT_LT(glm::length(a->transform().position() - p), 1e-4f);
}

// Surfaces that find nothing to walk on.
struct EmptyCase {
    const char* name;
    void (*furnish)(NavTest&);
};
void PrintTo(const EmptyCase& c, std::ostream* os) {
    *os << c.name;
}

class NavEmptyTest : public NavTest, public ::testing::WithParamInterface<EmptyCase> {};

TEST_P(NavEmptyTest, NothingWalkableLogsOneLineAndLeavesNoMesh) {
    // Clears what the set-up may have logged, so the count of one below covers the failed build
    // alone.
    e.log.ClearHistory();
    GetParam().furnish(*this);
    EXPECT_FALSE(surface->BuildNavMesh());
    EXPECT_FALSE(surface->hasData());
    // ASSERT, because the lines below index the first entry.
    ASSERT_EQ(e.log.history().size(), 1u);
    EXPECT_NE(e.log.history()[0].find("arena"), std::string::npos) << e.log.history()[0];
    EXPECT_NE(e.log.history()[0].find("nothing walkable"), std::string::npos);
}

// The last case has ground that is too narrow: keeping an agent's radius from both edges uses up
// the whole 0.6. In the other cases no collider qualifies as ground at all.
INSTANTIATE_TEST_SUITE_P(
    Empty, NavEmptyTest,
    ::testing::Values(
        EmptyCase{"NoColliders", [](NavTest&) {}},
        EmptyCase{"OnlyTriggers",
                  [](NavTest& t) { t.Box("f", Vec3(0), Vec3(10, 1, 10))->isTrigger = true; }},
        EmptyCase{"OnlyOtherLayers", [](NavTest& t) { t.Box("f", Vec3(0), Vec3(10, 1, 10), 0); }},
        EmptyCase{"DisabledCollider",
                  [](NavTest& t) { t.Box("f", Vec3(0), Vec3(10, 1, 10))->SetEnabled(false); }},
        EmptyCase{"TooSmallForAnAgent",
                  [](NavTest& t) { t.Box("f", Vec3(0), Vec3(0.6f, 1, 0.6f)); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NavTest, ARebuildFindingNothingDropsTheOldMesh) {
    Floor();
    ASSERT_TRUE(surface->BuildNavMesh());
    NavMeshAgent* a = Agent(Vec3(0));
    e.Frame(kDt);
    ASSERT_TRUE(a->isOnNavMesh());
    for (auto* c : arena->GetComponentsInChildren<BoxCollider>())
        c->SetEnabled(false);
    // A build that finds nothing does not fall back on the earlier data; it returns false, and the
    // agent is off the mesh straight away.
    EXPECT_FALSE(surface->BuildNavMesh());
    EXPECT_FALSE(surface->hasData());
    EXPECT_FALSE(a->isOnNavMesh());
}

TEST_F(NavTest, EachAgentWalksTheSurfaceItStandsOn) {
    Floor();
    ASSERT_TRUE(surface->BuildNavMesh());
    GameObject* park = e.scene.CreateObject("park");
    park->transform().SetLocalPosition(Vec3(50, 0, 0));
    auto* parkSurface = park->AddComponent<NavMeshSurface>();
    GameObject* lawn = e.scene.CreateObject("lawn", &park->transform());
    lawn->transform().SetLocalPosition(Vec3(0, -0.25f, 0));
    // The lawn covers x 42 to 58 and the arena ends at x 10, which leaves x 25 more than 10 units
    // from either, out of the sampling range of 3 used below.
    lawn->AddComponent<BoxCollider>()->size = Vec3(16, 0.5f, 16);
    ASSERT_TRUE(parkSurface->BuildNavMesh());

    // Sampled from two units above the lawn, so the answer has to be brought down to the surface
    // and not just returned as given.
    const auto onLawn = e.navigation.SamplePosition(Vec3(52, 2, 1), 3);
    ASSERT_TRUE(onLawn.has_value());
    EXPECT_LT(glm::length(*onLawn - Vec3(52, 0, 1)), 0.15f);
    EXPECT_FALSE(e.navigation.SamplePosition(Vec3(25, 0, 0), 3).has_value()) << "between them";

    NavMeshAgent* inArena = Agent(Vec3(-5, 0, 0));
    NavMeshAgent* inPark = Agent(Vec3(45, 0, 0));
    NavMeshAgent* between = Agent(Vec3(25, 0, 0));
    e.Frame(kDt);
    EXPECT_TRUE(inArena->isOnNavMesh());
    EXPECT_TRUE(inPark->isOnNavMesh());
    EXPECT_FALSE(between->isOnNavMesh());
    inArena->SetDestination(Vec3(5, 0, 0));
    inPark->SetDestination(Vec3(55, 0, 0));
    // This agent stands on no mesh, so it goes to its target in a straight line. It ends within
    // 1e-3 of it, closer than is asked of the two on a mesh.
    between->SetDestination(Vec3(25, 0, 4));
    for (int i = 0; i < 4 * 60; ++i)
        e.Frame(kDt);
    EXPECT_LT(Flat(inArena->transform().position(), Vec3(5, 0, 0)), 0.1f);
    EXPECT_LT(Flat(inPark->transform().position(), Vec3(55, 0, 0)), 0.1f);
    EXPECT_LT(Flat(between->transform().position(), Vec3(25, 0, 4)), 1e-3f);
    // Warped into the park, the arena's agent walks the park's mesh.
    inArena->Warp(Vec3(48, 0, 5));
    EXPECT_TRUE(inArena->isOnNavMesh());
    EXPECT_TRUE(WalkTo(inArena, Vec3(52, 0, -5)));
}

// A crowd crossing through itself, from positions and targets that depend only on the index.
// With reused, the same arena was baked before, by a surface gone since, so the crowd walks a
// mesh made from the kept bake.
std::vector<Vec3> CrossingCrowd(bool reused = false) {
    // An engine for each call, so neither kept bakes nor random state can pass from one run to the
    // next and make two runs agree or differ.
    Engine e;
    e.log.SetEcho(false);
    e.SetDeterministic(3);
    auto makeArena = [&] {
        GameObject* arena = e.scene.CreateObject("arena");
        GameObject* floor = e.scene.CreateObject("floor", &arena->transform());
        floor->transform().SetLocalPosition(Vec3(0, -0.25f, 0));
        floor->AddComponent<BoxCollider>()->size = Vec3(20, 0.5f, 20);
        return arena;
    };
    if (reused) {
        GameObject* earlier = makeArena();
        earlier->AddComponent<NavMeshSurface>()->BuildNavMesh();
        e.scene.Destroy(earlier);
        // Lets the destruction take effect, so the earlier surface is really gone before the
        // second arena is built.
        e.Frame(kDt);
    }
    makeArena()->AddComponent<NavMeshSurface>()->BuildNavMesh();
    // One bake in both modes. For a reused arena this proves that the second build took the kept
    // result instead of computing its own.
    EXPECT_EQ(e.navigation.system().bakes(), 1);
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < 16; ++i) {
        GameObject* o = e.scene.CreateObject("bot");
        const float side = i % 2 ? 1.0f : -1.0f;
        // Two facing rows of eight at x -7 and 7, with z from -4 to 3: i 0 stands at (-7, -4), i 1
        // at (7, -4) and i 2 at (-7, -3).
        o->transform().SetLocalPosition(Vec3(side * 7, 0, static_cast<float>(i / 2) - 4));
        agents.push_back(o->AddComponent<NavMeshAgent>());
    }
    e.Frame(kDt);
    for (int i = 0; i < 16; ++i) {
        // Each target is the start mirrored through the origin, (-7, -4) to (7, 4), so the lanes
        // cross near the middle and the agents have to deal with one another.
        const Vec3 p = agents[static_cast<size_t>(i)]->transform().position();
        agents[static_cast<size_t>(i)]->SetDestination(Vec3(-p.x, 0, -p.z));
    }
    for (int i = 0; i < 180; ++i)
        e.Frame(kDt);
    std::vector<Vec3> out;
    for (NavMeshAgent* a : agents)
        out.push_back(a->transform().position());
    return out;
}

TEST(NavDeterminismTest, TheSameCrowdEndsInTheSamePlaces) {
    // The vectors are compared for exact equality. Any dependence on addresses, threads or
    // leftover state would sooner or later show in the last digits.
    const std::vector<Vec3> first = CrossingCrowd();
    EXPECT_EQ(first, CrossingCrowd());
    EXPECT_EQ(first, CrossingCrowd(true));
    // They did move, through one another.
    EXPECT_GT(std::fabs(first[0].x + 7), 5);
}

// A bake's tiles are built side by side: a floor of many tiles with a raised block in each comes
// out whole, and the same, every time.
TEST(NavDeterminismTest, AManyTileBakeIsWholeAndTheSameEveryTime) {
    NavGeometry g;
    // AddBox takes half extents, unlike the size of a collider: the floor is 80 x 80 with its top
    // at y 0, and the blocks below are 4 x 4 with their tops at h.
    g.AddBox(Vec3(0, -0.5f, 0), Quat(1, 0, 0, 0), Vec3(40, 0.5f, 40), true);
    std::vector<Vec3> tops;
    for (int x = -3; x <= 3; ++x)
        for (int z = -3; z <= 3; ++z) {
            const Vec3 at(static_cast<float>(x) * 11, 0, static_cast<float>(z) * 11);
            // The index runs from 0 to 48, so the heights go from 0.6 to 1.56 and no two blocks
            // are alike. A block that ended up in another's place would show.
            const float h = 0.6f + 0.02f * static_cast<float>((x + 3) * 7 + z + 3);
            g.AddBox(at + Vec3(0, h * 0.5f, 0), Quat(1, 0, 0, 0), Vec3(2, h * 0.5f, 2), true);
            tops.push_back(at + Vec3(0, h, 0));
        }
    NavBuildSettings s;
    s.cellSize = 0.25f;
    s.cellHeight = 0.05f;
    s.tileSize = 32;
    struct Seen {
        int polygons, tiles;
        std::vector<std::optional<Vec3>> nearest;
        // Compares counts and points exactly, including which lookups found nothing.
        bool operator==(const Seen&) const = default;
    };
    const auto bake = [&] {
        // A failed bake gives no data. It is recorded as zeros and empty points, so it fails the
        // checks below instead of being dereferenced here.
        const auto data = NavMeshData::Bake(g, s);
        Seen seen{data ? data->polygonCount() : 0, data ? data->tileCount() : 0, {}};
        for (const Vec3& top : tops)
            seen.nearest.push_back(data ? data->Nearest(top, Vec3(0.5f, 1, 0.5f)) : std::nullopt);
        return seen;
    };
    const Seen first = bake();
    ASSERT_GT(first.tiles, 40);
    for (size_t i = 0; i < tops.size(); ++i) {
        ASSERT_TRUE(first.nearest[i].has_value()) << i;
        // The lowest block is 0.6 high, so a point on the floor beneath a missing block can't pass
        // for its top within 0.15.
        EXPECT_NEAR(first.nearest[i]->y, tops[i].y, 0.15f)
            << "block " << i << " stands in its tile";
    }
    for (int round = 0; round < 5; ++round)
        EXPECT_TRUE(bake() == first) << "round " << round;
}

}  // namespace
}  // namespace cf
