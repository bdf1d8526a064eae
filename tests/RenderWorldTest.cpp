// What the world pass draws, worked out from the scene: batches, skinned poses, ragdolls,
// particles, sprites and bars standing in the world.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "AssetFolders.h"
#include "platform/Animator.h"
#include "platform/ArtCatalog.h"
#include "platform/Camera.h"
#include "platform/Canvas.h"
#include "platform/Engine.h"
#include "platform/HudLayout.h"
#include "platform/Image.h"
#include "platform/Math3D.h"
#include "platform/MeshRenderer.h"
#include "platform/Model.h"
#include "platform/ParticleBursts.h"
#include "platform/ParticleSystem.h"
#include "platform/RectTransform.h"
#include "platform/SkinnedMeshRenderer.h"
#include "platform/SpriteRenderer.h"
#include "platform/Text.h"
#include "platform/gles/WorldScene.h"
#include "platform/physics/Rigidbody.h"

namespace cf {
namespace {

class WorldTest : public ::testing::Test {
  protected:
    // Done here and not in a constructor because gtest's fatal assertions return from the
    // function, which a constructor does not allow.
    void SetUp() override {
        e_.log.SetEcho(false);
        ASSERT_TRUE(test::LoadShippedAssets(e_));
        AddCamera();
    }

    // An empty scene but for the camera.
    void Reset() {
        // Clearing takes the old camera with it, so camera_ must be set anew before the next
        // Collect. The loaded templates stay usable.
        e_.scene.Clear();
        AddCamera();
    }

    void AddCamera() {
        GameObject* cam = e_.scene.CreateObject("Main Camera");
        cam->tag = "MainCamera";
        camera_ = cam->AddComponent<Camera>();
        // Where the game's camera stands over the crowd.
        cam->transform().SetLocalPosition(Vec3(0, 12, -10));
        cam->transform().SetLocalRotation(math::Euler(45, 0, 0));
    }

    // A trigger is merely requested here; the animator enters the state in the next frame, so
    // callers run one before collecting. The quaternion is w first, which makes it the identity.
    GameObject* Bot(const Vec3& at, const char* trigger = nullptr,
                    const char* file = "templates/bots/bot_body.json") {
        const Template* t = e_.templates.Find(file);
        EXPECT_NE(t, nullptr);
        GameObject* b = e_.scene.Spawn(*t, at, Quat(1, 0, 0, 0));
        if (trigger)
            b->GetComponent<Animator>()->SetTrigger(trigger);
        return b;
    }

    // Collected `seconds` after the bot's animator entered its state.
    WorldFrame Collect(GameObject* bot = nullptr, float seconds = 0) {
        // CollectWorld takes a time of its own, so a pose can be sampled at any moment of a state
        // without running frames up to it. Without a bot the time passed is just `seconds`, by
        // default 0.
        const float start = bot ? bot->GetComponent<Animator>()->stateStartTime() : 0;
        WorldFrame f;
        // The width to height ratio is that of an upright phone screen; it narrows what the camera
        // sees to the sides.
        CollectWorld(e_.scene, e_.templates.art(), *camera_, 9.0f / 16.0f, start + seconds, f);
        return f;
    }

    const Model* ModelOf(const char* mesh) const {
        // A mesh that is unknown or has no loaded model fails the test here and gives null.
        const ArtCatalog::Mesh* m = e_.templates.art().FindMesh(mesh);
        EXPECT_TRUE(m && m->loaded) << mesh;
        return m && m->loaded ? m->loaded.get() : nullptr;
    }

    static std::vector<const DrawInstance*> Of(const WorldFrame& f,
                                               const std::vector<DrawBatch>& batches,
                                               const Model* model) {
        // The result points into the frame's instance list, so the frame must outlive it. Centres
        // copies positions out and has no such tie.
        std::vector<const DrawInstance*> out;
        for (const DrawBatch& b : batches)
            if (b.model == model)
                for (int i = b.first; i < b.first + b.count; ++i)
                    out.push_back(&f.instances[static_cast<size_t>(i)]);
        return out;
    }

    static std::vector<Vec3> Centres(const WorldFrame& f, const std::vector<DrawBatch>& batches,
                                     const Model* model) {
        // The fourth column of an instance's matrix is its translation, that is, where the model's
        // origin lands in the world.
        std::vector<Vec3> out;
        for (const DrawInstance* d : Of(f, batches, model))
            out.push_back(Vec3(d->model[3]));
        return out;
    }

    Vec3 Head(const WorldFrame& f) const {
        // Meant for scenes with a single bot. A wrong count is recorded as a failure, and the zero
        // vector lets the test run on without reading an empty list.
        const auto heads = Centres(f, f.opaque, ModelOf("fighter_head"));
        EXPECT_EQ(heads.size(), 1u);
        return heads.empty() ? Vec3(0) : heads.front();
    }

    // The one figure drawn: its model, instance and skinning matrices.
    struct Posed {
        // The instance points into the collected frame and is valid as long as that frame; the
        // bones are copies and outlast it.
        const Model* model = nullptr;
        const DrawInstance* instance = nullptr;
        std::vector<Mat4> bones;
        // A point of the model at rest, where the pose takes it in the world.
        Vec3 At(int joint, const Vec3& rest) const {
            // Read from the right: the joint's skinning matrix moves the rest point within the
            // model, then the instance's matrix places it in the world.
            return Vec3(instance->model * bones[static_cast<size_t>(joint)] * Vec4(rest, 1));
        }
    };
    static Posed Figure(const WorldFrame& f) {
        // A figure's bones are a run in the frame's shared list, beginning at firstBone and as
        // long as the model has joints. One skinned figure is expected; with several, the last
        // batch would win.
        Posed p;
        for (const DrawBatch& b : f.opaque)
            if (b.model && b.model->skinned()) {
                EXPECT_EQ(b.count, 1);
                p.model = b.model;
                p.instance = &f.instances[static_cast<size_t>(b.first)];
                const auto first = static_cast<size_t>(p.instance->firstBone);
                p.bones.assign(f.bones.begin() + static_cast<long>(first),
                               f.bones.begin() + static_cast<long>(first + b.model->joints.size()));
            }
        EXPECT_NE(p.model, nullptr);
        return p;
    }

    Engine e_;
    Camera* camera_ = nullptr;
};

// ---- batches ----------------------------------------------------------------------------------

TEST_F(WorldTest, DrawCallsStayTheSameHowEverLargeTheCrowd) {
    int callsForOne = 0;
    for (const int crowd : {1, 40, 500}) {
        SCOPED_TRACE(crowd);
        Reset();
        for (int i = 0; i < crowd; ++i) {
            // Packed in front of the camera, all in sight.
            GameObject* b = Bot(Vec3(-4.3f + 0.45f * static_cast<float>(i % 20), 0,
                                     0.5f * static_cast<float>(i / 20)),
                                i % 2 ? "Run" : "Fight");
            b->transform().Find("HealthBar")->gameObject().SetActive(true);
        }
        e_.Frame(1.0 / 60);
        const WorldFrame f = Collect();
        // Every instance sits in exactly one batch, batches of one model each.
        size_t covered = 0;
        for (const auto* list : {&f.opaque, &f.blended})
            for (const DrawBatch& b : *list) {
                EXPECT_EQ(b.first, static_cast<int>(covered));
                covered += static_cast<size_t>(b.count);
            }
        EXPECT_EQ(covered, f.instances.size());
        EXPECT_EQ(Centres(f, f.opaque, ModelOf("fighter_head")).size(), static_cast<size_t>(crowd));
        EXPECT_EQ(f.panels.size(), static_cast<size_t>(crowd));
        // Skinning matrices one per joint, all in one list; the figures that run share one
        // pose and those that fight another, as each half started its state together.
        const Model* body = ModelOf("fighter_body");
        const size_t poses = crowd == 1 ? 1 : 2;
        EXPECT_EQ(f.bones.size(), poses * body->joints.size());
        const auto figures = Of(f, f.opaque, body);
        ASSERT_EQ(figures.size(), static_cast<size_t>(crowd));
        for (const DrawInstance* d : figures)
            EXPECT_EQ(static_cast<size_t>(d->firstBone) % body->joints.size(), 0u);
        if (crowd == 1)
            callsForOne = f.drawCalls();
        EXPECT_EQ(f.drawCalls(), callsForOne);
        EXPECT_LE(f.drawCalls(), 16);
    }
}

TEST_F(WorldTest, OnlyWhatTheCameraCanSeeIsDrawn) {
    // The camera at (0, 12, -10) looks down the road (+z) at 45 degrees.
    struct Placed {
        Vec3 at;
        bool seen;
    };
    for (const Placed p : {Placed{Vec3(0, 0, 10), true}, Placed{Vec3(0, 0, -30), false},
                           Placed{Vec3(60, 0, 10), false}, Placed{Vec3(0, 0, 2000), false},
                           // Its centre is out of sight, its edge is not.
                           Placed{Vec3(9.5f, 0, 6), true}}) {
        SCOPED_TRACE(testing::PrintToString(p.at.x) + ", " + testing::PrintToString(p.at.z));
        Reset();
        GameObject* o = e_.scene.CreateObject("Wall");
        o->transform().SetLocalPosition(p.at);
        o->transform().SetLocalScale(Vec3(4, 2, 1));
        o->AddComponent<MeshRenderer>();
        const WorldFrame f = Collect();
        EXPECT_EQ(Centres(f, f.opaque, ModelOf("box")).size(), p.seen ? 1u : 0u);
    }
}

// The walk keeps what it learnt of the scene from frame to frame: each change since the last
// collection shows in the next one.
TEST_F(WorldTest, EachChangeToTheHierarchyShowsInTheNextFrame) {
    struct Case {
        const char* name;
        std::function<void(GameObject& box, GameObject& holder)> change;
        bool drawn;
    };
    const Case cases[] = {
        {"nothing", [](GameObject&, GameObject&) {}, true},
        {"deactivated", [](GameObject& b, GameObject&) { b.SetActive(false); }, false},
        {"renderer disabled",
         [](GameObject& b, GameObject&) { b.GetComponent<MeshRenderer>()->SetEnabled(false); },
         false},
        {"renderer destroyed",
         [](GameObject& b, GameObject&) { b.scene().Destroy(b.GetComponent<MeshRenderer>()); },
         false},
        {"destroyed", [](GameObject& b, GameObject&) { b.scene().Destroy(&b); }, false},
        {"under an inactive parent",
         [](GameObject& b, GameObject& h) { b.transform().SetParent(&h.transform()); }, false},
        {"out from under an inactive parent",
         [](GameObject& b, GameObject& h) {
             b.transform().SetParent(&h.transform());
             b.transform().SetParent(nullptr);
         },
         true},
        {"a second renderer on a new object",
         [](GameObject& b, GameObject&) {
             b.SetActive(false);
             GameObject* o = b.scene().CreateObject("Other");
             o->transform().SetLocalPosition(Vec3(0, 0, 10));
             o->AddComponent<MeshRenderer>();
         },
         true},
        // The world pass keeps its list of what draws between changes of the hierarchy; these
        // change what is drawn without one, after a frame was drawn.
        {"its parent deactivated",
         [this](GameObject& b, GameObject&) {
             GameObject* parent = b.scene().CreateObject("Parent");
             b.transform().SetParent(&parent->transform());
             Collect();
             parent->SetActive(false);
         },
         false},
        {"deactivated and active again",
         [this](GameObject& b, GameObject&) {
             b.SetActive(false);
             Collect();
             b.SetActive(true);
         },
         true},
        {"renderer disabled and enabled again",
         [this](GameObject& b, GameObject&) {
             b.GetComponent<MeshRenderer>()->SetEnabled(false);
             Collect();
             b.GetComponent<MeshRenderer>()->SetEnabled(true);
         },
         true},
        {"model renamed",
         [](GameObject& b, GameObject&) {
             b.GetComponent<MeshRenderer>()->SetMesh("fighter_head");
         },
         false},
        {"a renderer on a bare leaf",
         [this](GameObject& b, GameObject&) {
             b.SetActive(false);
             GameObject* stand = b.scene().CreateObject("Stand");
             GameObject* leaf = b.scene().CreateObject("Leaf", &stand->transform());
             leaf->transform().SetLocalPosition(Vec3(0, 0, 10));
             Collect();  // seen bare
             leaf->AddComponent<MeshRenderer>();
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        GameObject* holder = e_.scene.CreateObject("Holder");
        holder->SetActive(false);
        GameObject* box = e_.scene.CreateObject("Box");
        box->transform().SetLocalPosition(Vec3(0, 0, 10));
        box->AddComponent<MeshRenderer>();
        e_.Frame(1.0 / 60);
        const WorldFrame before = Collect();
        ASSERT_EQ(Centres(before, before.opaque, ModelOf("box")).size(), 1u);
        c.change(*box, *holder);
        e_.Frame(1.0 / 60);
        const WorldFrame f = Collect();
        EXPECT_EQ(Centres(f, f.opaque, ModelOf("box")).size(), c.drawn ? 1u : 0u);
    }
}

// What a frame draws, in order: each batch's model and each instance's placing, colours and
// bones; the panels' items by the objects they show.
struct Drawn {
    std::vector<std::tuple<const Model*, int, bool>> batches;
    std::vector<std::vector<float>> instances;
    std::vector<Mat4> bones;
    std::vector<std::vector<const GameObject*>> panels;
    bool operator==(const Drawn&) const = default;
};

Drawn DrawnIn(const WorldFrame& f) {
    Drawn d;
    for (const auto* list : {&f.opaque, &f.blended})
        for (const DrawBatch& b : *list)
            d.batches.emplace_back(b.model, b.count, b.castsShadow);
    for (const DrawInstance& i : f.instances) {
        std::vector<float>& v = d.instances.emplace_back();
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                v.push_back(i.model[c][r]);
        for (int k = 0; k < 4; ++k) {
            v.push_back(i.color[k]);
            v.push_back(i.color2[k]);
        }
        v.push_back(i.firstBone);
    }
    d.bones = f.bones;
    for (const WorldPanel& p : f.panels) {
        auto& items = d.panels.emplace_back();
        for (const HudItem& i : p.items)
            items.push_back(i.object);
    }
    return d;
}

// The list of what draws is kept between frames and, when the hierarchy changes, made again
// only where it changed: after each change, one after another on one scene, the frame is the
// one a walk made afresh gives, the same parts in the same order.
TEST_F(WorldTest, AListMadeAgainWhereTheHierarchyChangedDrawsWhatAFreshWalkDraws) {
    auto box = [&](GameObject* parent, const Vec3& at, const char* material) {
        GameObject* o = e_.scene.CreateObject("Box", parent ? &parent->transform() : nullptr);
        o->transform().SetLocalPosition(at);
        auto* r = o->AddComponent<MeshRenderer>();
        r->SetMaterial(Material{material, Color{1, 1, 1, 1}});
        return o;
    };
    // Two roots of many parts each, as a level holds its coins and traps along the track.
    GameObject* track = e_.scene.CreateObject("Track");
    GameObject* side = e_.scene.CreateObject("Side");
    std::vector<GameObject*> coins;
    for (int i = 0; i < 30; ++i)
        coins.push_back(
            box(track,
                Vec3(-4.0f + 2.0f * static_cast<float>(i % 5), 0, 2 + 0.5f * static_cast<float>(i)),
                i % 2 ? "BotBlue" : "Steel"));
    GameObject* marker = e_.scene.CreateObject("Marker", &track->transform());
    marker->transform().SetLocalPosition(Vec3(0, 1, 5));
    GameObject* group = e_.scene.CreateObject("Group", &side->transform());
    for (int i = 0; i < 3; ++i)
        box(group, Vec3(3, 0, 4 + static_cast<float>(i)), "Steel");
    GameObject* bot = Bot(Vec3(1, 0, 6), "Run");
    bot->transform().SetParent(&side->transform());
    bot->transform().Find("HealthBar")->gameObject().SetActive(true);

    struct Step {
        const char* name;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"nothing", [] {}},
        {"a new part under a root", [&] { box(track, Vec3(0, 0, 3), "BotBlue"); }},
        {"a part destroyed", [&] { e_.scene.Destroy(coins[3]); }},
        {"parts destroyed, more in a row than are looked ahead",
         [&] {
             for (int i = 5; i < 20; ++i)
                 e_.scene.Destroy(coins[static_cast<size_t>(i)]);
         }},
        {"moved to the other root", [&] { coins[20]->transform().SetParent(&side->transform()); }},
        {"moved to the root", [&] { coins[21]->transform().SetParent(nullptr); }},
        {"a parent deactivated", [&] { side->SetActive(false); }},
        {"the parent active again", [&] { side->SetActive(true); }},
        {"a part standing still taken", [&] { coins[22]->SetActive(false); }},
        {"a part standing still moved",
         [&] { coins[23]->transform().SetLocalPosition(Vec3(-3, 0, 12)); }},
        {"a renderer destroyed",
         [&] { e_.scene.Destroy(coins[24]->GetComponent<MeshRenderer>()); }},
        {"a renderer on a bare leaf", [&] { marker->AddComponent<MeshRenderer>(); }},
        {"a subtree moved under a part of the other root",
         [&] { group->transform().SetParent(&coins[25]->transform()); }},
        {"a figure moved under a part",
         [&] { bot->transform().SetParent(&coins[26]->transform()); }},
        {"a part carrying others destroyed", [&] { e_.scene.Destroy(coins[25]); }},
        {"a whole root destroyed", [&] { e_.scene.Destroy(side); }},
        {"a new figure spawned at the root", [&] { Bot(Vec3(-1, 0, 5), "Fight"); }},
        {"names set",
         [&] {
             coins[27]->GetComponent<MeshRenderer>()->SetMesh("fighter_head");
             coins[28]->GetComponent<MeshRenderer>()->SetMaterial(
                 Material{"BotBlue", Color{1, 0.5f, 1, 1}});
         }},
        {"a part made and destroyed between frames",
         [&] { e_.scene.Destroy(box(track, Vec3(1, 0, 8), "Steel")); }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.change();
        e_.Frame(1.0 / 60);
        const Drawn kept = DrawnIn(Collect());
        // The pass keeps one list, for the scene it drew last: drawing another scene in between
        // makes the next list afresh (a new thread would too, but not every build has threads).
        {
            Engine other;
            WorldFrame scratch;
            CollectWorld(other.scene, e_.templates.art(), *camera_, 9.0f / 16.0f, 0, scratch);
        }
        const Drawn fresh = DrawnIn(Collect());
        EXPECT_FALSE(kept.instances.empty());
        EXPECT_TRUE(kept == fresh);
    }
}

// A material's base colour from the catalogue, tinted by its own; a second material tints the
// vertices that ask for it.
TEST_F(WorldTest, MaterialsTintTheirModelsByTheCataloguesBaseColour) {
    GameObject* o = e_.scene.CreateObject("Head");
    o->transform().SetLocalPosition(Vec3(0, 0, 6));
    auto* r = o->AddComponent<MeshRenderer>();
    r->SetMesh("fighter_head");
    r->SetMaterials(
        {Material{"BotBlue", Color{1, 1, 1, 1}}, Material{"Steel", Color{0.5f, 1, 1, 1}}});
    const WorldFrame f = Collect();
    const auto heads = Of(f, f.opaque, ModelOf("fighter_head"));
    ASSERT_EQ(heads.size(), 1u);
    const Vec3 blue = *e_.templates.art().FindMaterial("BotBlue");
    const Vec3 steel = *e_.templates.art().FindMaterial("Steel");
    EXPECT_EQ(Vec3(heads[0]->color), blue);
    EXPECT_EQ(Vec3(heads[0]->color2), steel * Vec3(0.5f, 1, 1));
    EXPECT_EQ(heads[0]->firstBone, -1);
}

// What the world pass found for a renderer's names is kept between frames: a name changed after
// a frame was drawn shows in the next one.
TEST_F(WorldTest, ARenamedModelOrMaterialShowsInTheNextFrame) {
    const ArtCatalog& art = e_.templates.art();
    GameObject* o = e_.scene.CreateObject("Head");
    o->transform().SetLocalPosition(Vec3(0, 0, 6));
    auto* r = o->AddComponent<MeshRenderer>();
    r->SetMesh("fighter_head");
    r->SetMaterials({Material{"BotBlue", Color{1, 1, 1, 1}}, Material{"Steel", Color{1, 1, 1, 1}}});
    Collect();
    r->SetMesh("box");
    r->SetMaterials({Material{"Steel", Color{1, 1, 1, 1}}, Material{"BotBlue", Color{1, 1, 1, 1}}});
    const WorldFrame f = Collect();
    EXPECT_TRUE(Of(f, f.opaque, ModelOf("fighter_head")).empty());
    const auto boxes = Of(f, f.opaque, ModelOf("box"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Vec3(boxes[0]->color), *art.FindMaterial("Steel"));
    EXPECT_EQ(Vec3(boxes[0]->color2), *art.FindMaterial("BotBlue"));
}

// A figure whose state, material or model changes after a frame was drawn is drawn in the new
// one in the next frame.
TEST_F(WorldTest, AFigureShowsItsNewStateMaterialAndModelInTheNextFrame) {
    const ArtCatalog& art = e_.templates.art();
    GameObject* bot = Bot(Vec3(0, 0, 4), "Fight");
    e_.Frame(1.0 / 60);
    ASSERT_EQ(Figure(Collect(bot, 0.3f)).model, ModelOf("fighter_body"));
    bot->GetComponent<Animator>()->SetTrigger("Death");
    e_.Frame(1.0 / 60);
    auto* skin = bot->GetComponentInChildren<SkinnedMeshRenderer>();
    ASSERT_NE(skin, nullptr);
    const Color tint = skin->material().color;
    skin->SetMaterial(Material{"Steel", tint});
    {
        const WorldFrame f = Collect(bot, 0.3f);
        const Posed p = Figure(f);
        ASSERT_EQ(p.model, ModelOf("fighter_body"));
        EXPECT_EQ(Vec3(p.instance->color),
                  *art.FindMaterial("Steel") * Vec3(tint.r, tint.g, tint.b));
        std::vector<Mat4> world, pose;
        p.model->Pose(p.model->FindClip("Death"), 0.3f, art.ClipLoops("Death"), world);
        p.model->Skin(world, pose);
        ASSERT_EQ(pose.size(), p.bones.size());
        for (size_t j = 0; j < pose.size(); ++j)
            EXPECT_LT(glm::length(Vec3(pose[j][3] - p.bones[j][3])), 1e-5f) << j;
    }
    skin->SetMesh("shooter_body");
    EXPECT_EQ(Figure(Collect(bot, 0.3f)).model, ModelOf("shooter_body"));
}

// ---- poses ------------------------------------------------------------------------------------

struct PoseCase {
    // Serves as both trigger and expected state name. The offsets are in world units, and forward
    // is +z, the way the bot faces; a negative minForward allows the head to go back by that much.
    const char* state;
    float seconds;
    // Where the head is against where it is standing idle at the start.
    float minRise, maxRise, minForward;
};
void PrintTo(const PoseCase& c, std::ostream* os) {
    *os << c.state << "@" << c.seconds;
}

class PoseTest : public WorldTest, public ::testing::WithParamInterface<PoseCase> {};

TEST_P(PoseTest, HeadGoesWhereTheStateTakesIt) {
    const PoseCase& c = GetParam();
    GameObject* bot = Bot(Vec3(1, 0, 4));
    // Puts the animator into its first state, so that the standing head is measured before the
    // trigger. Both heads include the bot's position, which cancels out in the differences.
    e_.Frame(1.0 / 60);
    const Vec3 standing = Head(Collect(bot, 0));
    bot->GetComponent<Animator>()->SetTrigger(c.state);
    // The trigger takes effect in this frame, and from then on Collect counts its seconds from the
    // new state's start.
    e_.Frame(1.0 / 60);
    ASSERT_EQ(bot->GetComponent<Animator>()->state(), c.state);
    const Vec3 head = Head(Collect(bot, c.seconds));
    EXPECT_GE(head.y - standing.y, c.minRise);
    EXPECT_LE(head.y - standing.y, c.maxRise);
    EXPECT_GE(head.z - standing.z, c.minForward);
}

// For a death the head must end 1.1 to 1.6 below standing height and at most 2 back; for a punch
// at 0.28 s it must be at least 0.3 forward while its height hardly changes.
INSTANTIATE_TEST_SUITE_P(
    States, PoseTest,
    ::testing::Values(PoseCase{"Idle", 0.6f, -0.05f, 0.05f, -0.01f},
                      // Lying down: the head near the ground, behind the feet for a fall.
                      PoseCase{"Death", 1.0f, -1.6f, -1.1f, -2.0f},
                      PoseCase{"Sleep", 1.0f, -1.5f, -0.8f, -0.5f},
                      // Mid-jump, and the punch's full reach.
                      PoseCase{"Victory", 0.35f, 0.3f, 0.6f, -0.1f},
                      PoseCase{"Fight", 0.28f, -0.2f, 0.05f, 0.3f}));

TEST_F(WorldTest, MovingStatesSwingTheLimbsOverTime) {
    // The hands and feet in the hips' frame, so a jump alone does not count.
    auto limbs = [&](GameObject* bot, float seconds) {
        // The frame is a temporary and the instance pointer ends with it, so what follows uses
        // just the model and the copied bones.
        const Posed p = Figure(Collect(bot, seconds));
        std::vector<Vec3> out;
        if (!p.model)
            return out;
        // Undoing the first joint's matrix takes the whole body's movement out of the limbs'
        // positions.
        const Mat4 hips = glm::inverse(p.bones[0]);
        for (const char* name : {"arm_l", "arm_r", "leg_l", "leg_r"}) {
            const int j = p.model->FindJoint(name);
            EXPECT_GE(j, 0) << name;
            // The inverse bind matrix takes the model into the joint's space, so its inverse holds
            // the joint's rest position in the last column.
            const Vec3 rest =
                Vec3(glm::inverse(p.model->joints[static_cast<size_t>(j)].inverseBind)[3]);
            // A point at the joint itself would stay put while the limb turns about it, so one 0.6
            // below is followed.
            const Vec3 tip = rest + Vec3(0, -0.6f, 0);
            out.push_back(Vec3(hips * p.bones[static_cast<size_t>(j)] * Vec4(tip, 1)));
        }
        return out;
    };
    for (const char* state : {"Run", "Fight", "Boxing", "Lifting", "Dancing", "Victory"}) {
        SCOPED_TRACE(state);
        Reset();
        GameObject* bot = Bot(Vec3(0), state);
        e_.Frame(1.0 / 60);
        const auto start = limbs(bot, 0);
        // The lambda returns an empty list when no figure was drawn; this stops the test before
        // the list is indexed.
        ASSERT_EQ(start.size(), 4u);
        float most = 0;
        // Limbs in a repeating motion may be back at their start at a single sampled moment, so
        // the largest distance over nearly a second is taken.
        for (float t = 0.05f; t < 1; t += 0.05f) {
            const auto now = limbs(bot, t);
            for (size_t i = 0; i < now.size(); ++i)
                most = std::max(most, glm::length(now[i] - start[i]));
        }
        EXPECT_GT(most, 0.1f);
    }
    // Standing idle only breathes.
    Reset();
    GameObject* idle = Bot(Vec3(0));
    e_.Frame(1.0 / 60);
    // The same bot is sampled twice without a frame between, so the difference comes from the
    // clip's time alone.
    const auto start = limbs(idle, 0), later = limbs(idle, 0.6f);
    ASSERT_EQ(start.size(), 4u);
    for (size_t i = 0; i < start.size(); ++i)
        EXPECT_LT(glm::length(later[i] - start[i]), 0.03f);
}

TEST_F(WorldTest, AWeaponSwingsWithTheArmHoldingItAndTheHeadStaysOnTheBody) {
    GameObject* bot = Bot(Vec3(0, 0, 4), "Idle");
    e_.Frame(1.0 / 60);
    const Model* sword = ModelOf("sword");
    // Returns a point carried by the spine, the sword's centre and the head's centre. They are
    // copied out because the frame ends with the call. With no sword drawn, at() throws and fails
    // the test instead of reading past the end.
    auto parts = [&](float seconds) {
        const WorldFrame f = Collect(bot, seconds);
        const Posed p = Figure(f);
        const int spine = p.model->FindJoint("spine");
        const auto weapons = Centres(f, f.opaque, sword);
        EXPECT_EQ(weapons.size(), 1u);
        return std::make_tuple(p.At(spine, Vec3(0, 0.2f, 0)), weapons.at(0), Head(f));
    };
    const auto [torso, weapon, head] = parts(0);
    bot->GetComponent<Animator>()->SetTrigger("Fight");
    e_.Frame(1.0 / 60);
    const auto [punchTorso, punchWeapon, punchHead] = parts(0.28f);  // the punch's full reach
    // A punch moves the whole body, so positions are compared relative to the torso. The head's
    // distance from it has to stay the same, as for one stiff piece.
    EXPECT_NEAR(glm::length(punchHead - punchTorso), glm::length(head - torso), 1e-3f);
    // Held out in front at shoulder height, well above where it hung.
    EXPECT_GT((punchWeapon.y - punchTorso.y) - (weapon.y - torso.y), 0.5f);
    EXPECT_GT(punchWeapon.z - punchTorso.z, weapon.z - torso.z);
}

// The catalogue names the clip each kind of figure plays for a state: a shooter draws its bow
// where a fighter punches, and a state without a clip of its own plays the last trigger's.
TEST_F(WorldTest, EachFigurePlaysTheClipItsCatalogueEntryNamesForTheState) {
    struct Case {
        const char* file;
        const char* trigger;
        const char* mesh;
        const char* clip;
    };
    // The shooter's row is the telling one: the same trigger as the fighter's, but the clip named
    // Shoot is expected.
    for (const Case c : {Case{"templates/bots/bot_body.json", "Fight", "fighter_body", "Fight"},
                         Case{"templates/bots/shooter_0.json", "Fight", "shooter_body", "Shoot"},
                         Case{"templates/bots/bot_body.json", "Death", "fighter_body", "Death"}}) {
        SCOPED_TRACE(std::string(c.file) + " " + c.trigger);
        Reset();
        GameObject* bot = Bot(Vec3(0, 0, 4), c.trigger, c.file);
        e_.Frame(1.0 / 60);
        const Posed p = Figure(Collect(bot, 0.3f));
        ASSERT_EQ(p.model, ModelOf(c.mesh));
        std::vector<Mat4> world, skin;
        const ArtCatalog& art = e_.templates.art();
        // Works out the expected pose directly from the model: the named clip at 0.3 s gives the
        // joints' transforms, and Skin turns those into skinning matrices. Looping is asked for by
        // the trigger, not by the clip's name.
        p.model->Pose(p.model->FindClip(c.clip), 0.3f, art.ClipLoops(c.trigger), world);
        p.model->Skin(world, skin);
        ASSERT_EQ(skin.size(), p.bones.size());
        // The translation columns are compared, which also shift when a joint turns about a point
        // away from the model's origin.
        for (size_t j = 0; j < skin.size(); ++j)
            EXPECT_LT(glm::length(Vec3(skin[j][3] - p.bones[j][3])), 1e-5f) << j;
    }
}

// Figures share a pose only when it is the same: the same model playing the same clip at the
// same point of it. Each figure's matrices are checked against a pose made afresh for it.
TEST_F(WorldTest, FiguresShareAPoseOnlyWhenTheyPlayTheSameClipAtTheSameTime) {
    struct Case {
        const char* name;
        const char* first;
        const char* second;
        int framesBetween;  // between the two triggers
        float seconds;      // after the second trigger
        size_t poses;
    };
    for (const Case c : {Case{"one clip, started together", "Run", "Run", 0, 0.4f, 1},
                         Case{"one clip, started apart", "Run", "Run", 7, 0.4f, 2},
                         Case{"two clips", "Run", "Fight", 0, 0.4f, 2},
                         // Held at its end, so starting apart no longer shows.
                         Case{"a held clip past its end", "Death", "Death", 7, 9, 1}}) {
        SCOPED_TRACE(c.name);
        Reset();
        GameObject* a = Bot(Vec3(-1, 0, 4), c.first);
        for (int i = 0; i < c.framesBetween; ++i)
            e_.Frame(1.0 / 60);
        GameObject* b = Bot(Vec3(1, 0, 4), c.second);
        e_.Frame(1.0 / 60);
        const WorldFrame f = Collect(b, c.seconds);
        const Model* body = ModelOf("fighter_body");
        EXPECT_EQ(f.bones.size(), c.poses * body->joints.size());
        const auto figures = Of(f, f.opaque, body);
        ASSERT_EQ(figures.size(), 2u);
        const ArtCatalog& art = e_.templates.art();
        const float now = b->GetComponent<Animator>()->stateStartTime() + c.seconds;
        for (const DrawInstance* d : figures) {
            // Which bot this instance is: the one on its side of the road.
            const Animator* an = (d->model[3].x < 0 ? a : b)->GetComponent<Animator>();
            std::vector<Mat4> world, skin;
            body->Pose(body->FindClip(an->state()), now - an->stateStartTime(),
                       art.ClipLoops(an->state()), world);
            body->Skin(world, skin);
            const auto first = static_cast<size_t>(d->firstBone);
            ASSERT_LE(first + skin.size(), f.bones.size());
            for (size_t j = 0; j < skin.size(); ++j)
                EXPECT_EQ(skin[j], f.bones[first + j]) << j;
        }
    }
}

// A figure well out of sight is not posed, and nothing it carries is drawn; one in sight, or
// beside the view with its parts perhaps in it, is posed as always.
TEST_F(WorldTest, FiguresOutOfSightAreNotPosed) {
    struct Placed {
        Vec3 at;
        bool posed;
    };
    for (const Placed p : {Placed{Vec3(0, 0, 4), true}, Placed{Vec3(60, 0, 10), false},
                           Placed{Vec3(0, 0, -40), false}, Placed{Vec3(10.5f, 0, 6), true}}) {
        SCOPED_TRACE(testing::PrintToString(p.at.x) + ", " + testing::PrintToString(p.at.z));
        Reset();
        Bot(p.at, "Run");
        e_.Frame(1.0 / 60);
        const WorldFrame f = Collect();
        EXPECT_EQ(f.bones.size(), p.posed ? ModelOf("fighter_body")->joints.size() : 0u);
        if (!p.posed) {
            EXPECT_TRUE(Centres(f, f.opaque, ModelOf("fighter_head")).empty());
            EXPECT_TRUE(Centres(f, f.opaque, ModelOf("sword")).empty());
        }
    }
}

// ---- ragdoll ----------------------------------------------------------------------------------

TEST_F(WorldTest, RagdollBodiesAreDrawnWhereThePhysicsPutThem) {
    GameObject* bot = Bot(Vec3(0, 0, 3), "Fight");
    e_.Frame(1.0 / 60);
    // Find accepts a path through the children. The head is a child of the hips, which decides the
    // order of the moves below.
    Transform* hips = bot->transform().Find("Shaker/Hips");
    Transform* head = hips->Find("Head");
    // As a ragdoll's step leaves them: dynamic, thrown aside and turned over; the animator
    // still runs (its lunge must not move them).
    for (Transform* part : {hips, head})
        part->gameObject().GetComponent<Rigidbody>()->isKinematic = false;
    // Moving or turning the hips carries the head along, so the head's own world position has to
    // be set last.
    hips->SetPosition(Vec3(2, 0.4f, 6));
    hips->SetRotation(math::Euler(0, 0, 90));
    head->SetPosition(Vec3(2.7f, 0.3f, 6));
    // The moment of the punch's full reach, when a clip still applied to the parts would move them
    // furthest.
    const WorldFrame f = Collect(bot, 0.28f);
    EXPECT_LT(glm::length(Head(f) - head->position()), 1e-4f);
    // The body is the hips' physics body, its joints at rest.
    const Posed p = Figure(f);
    ASSERT_NE(p.instance, nullptr);
    const int spine = p.model->FindJoint("spine");
    // Both sides agree only if the spine's skinning matrix leaves the point where it is at rest
    // and the instance stands where the hips do.
    EXPECT_LT(glm::length(p.At(spine, Vec3(0, 0.2f, 0)) - hips->TransformPoint(Vec3(0, 0.2f, 0))),
              1e-4f);
}

// ---- particles --------------------------------------------------------------------------------

TEST_F(WorldTest, ParticlesBurstOutWhilePlayingAndVanishWhenStopped) {
    GameObject* fx = e_.scene.CreateObject("FxPunch");
    fx->transform().SetLocalPosition(Vec3(1, 1, 5));
    auto* ps = fx->AddComponent<ParticleSystem>();
    ps->duration = 0.6f;
    ps->loop = false;
    ps->Play();
    auto spread = [&] {
        const WorldFrame f = Collect();
        const auto quads = Centres(f, f.blended, ModelOf("quad"));
        float sum = 0;
        for (const Vec3& q : quads)
            sum += glm::length(q - Vec3(1, 1, 5));
        return std::make_pair(quads.size(), quads.empty() ? 0 : sum / quads.size());
    };
    e_.Frame(0.05);
    const auto early = spread();
    e_.Frame(0.3);
    const auto later = spread();
    EXPECT_GT(early.first, 0u);
    EXPECT_GT(later.second, early.second + 0.2f);
    e_.Frame(0.5);  // past its 0.6 s
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_EQ(spread().first, 0u);
}

// A burst the engine keeps outside the scene is unseen until its start, a spray of its look's
// count round its point while it lasts, and gone after; a coin's burst stands at chest height.
TEST_F(WorldTest, KeptBurstsShowFromTheirStartForTheirDurationAndCoinsBurstAtTheChest) {
    const Vec3 at(0, 6, 12);
    {
        const Engine::Scope scope(e_);
        ParticleBursts::Emit("Firework Gold", at, 1.0f, 0.5f);
    }
    const double t0 = e_.time.clock;
    auto quads = [&](double now) {
        WorldFrame f;
        CollectWorld(e_.scene, e_.templates.art(), *camera_, 9.0f / 16.0f, static_cast<float>(now),
                     f);
        return Centres(f, f.blended, ModelOf("quad"));
    };
    EXPECT_TRUE(quads(t0 + 0.4).empty()) << "not yet started";
    const auto burst = quads(t0 + 0.9);
    ASSERT_GT(burst.size(), 20u);
    float far = 0;
    for (const Vec3& q : burst)
        far = std::max(far, glm::length(q - at));
    EXPECT_GT(far, 1.5f) << "spread out";
    EXPECT_LT(far, 6.0f) << "round its point";
    EXPECT_TRUE(quads(t0 + 1.6).empty()) << "ended";

    GameObject* fx = e_.scene.CreateObject("FxMoney");
    fx->transform().SetLocalPosition(Vec3(1, 0, 5));
    auto* ps = fx->AddComponent<ParticleSystem>();
    ps->loop = false;
    ps->Play();
    const auto coins = quads(t0 + 1.6);
    ASSERT_FALSE(coins.empty());
    float lowest = 1e9f;
    for (const Vec3& q : coins)
        lowest = std::min(lowest, q.y);
    EXPECT_GT(lowest, 0.8f) << "above the road, not on it";
}

// ---- sprites ----------------------------------------------------------------------------------

TEST_F(WorldTest, SpritesAreDrawnBySortingOrderAfterOpaqueParts) {
    struct Made {
        float x;
        int order;
    };
    for (const Made m : {Made{1, 5}, Made{2, -3}, Made{3, 0}}) {
        GameObject* s = e_.scene.CreateObject("Sprite");
        s->transform().SetLocalPosition(Vec3(m.x, 0, 5));
        s->AddComponent<SpriteRenderer>()->sortingOrder = m.order;
    }
    const WorldFrame f = Collect();
    const auto quads = Centres(f, f.blended, ModelOf("quad"));
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_FLOAT_EQ(quads[0].x, 2);
    EXPECT_FLOAT_EQ(quads[1].x, 3);
    EXPECT_FLOAT_EQ(quads[2].x, 1);
    EXPECT_TRUE(Centres(f, f.opaque, ModelOf("quad")).empty());
}

// ---- bars in the world ------------------------------------------------------------------------

TEST_F(WorldTest, HealthBarFacesTheCameraAndShowsTheLevel) {
    GameObject* bot = Bot(Vec3(-2, 0, 6));
    e_.Frame(1.0 / 60);
    EXPECT_TRUE(Collect().panels.empty());  // hidden until the game shows it

    Transform* bar = bot->transform().Find("HealthBar");
    bar->gameObject().SetActive(true);
    bar->Find("Fill")->gameObject().SetActive(true);
    // The text is changed after spawning, so the panel has to show the component's present value
    // and not the template's.
    bar->Find("Num/Level")->gameObject().GetComponent<Text>()->SetText("7");
    e_.Frame(1.0 / 60);
    const WorldFrame f = Collect();
    ASSERT_EQ(f.panels.size(), 1u);
    const WorldPanel& p = f.panels.front();
    EXPECT_LT(glm::length(p.origin - bar->position()), 1e-4f);
    const Transform& cam = camera_->transform();
    // The dot product of two unit vectors is the cosine of the angle between them; 0.999 allows
    // about 2.6 degrees.
    EXPECT_GT(glm::dot(glm::normalize(p.x), cam.right()), 0.999f);
    EXPECT_GT(glm::dot(glm::normalize(p.y), cam.up()), 0.999f);
    // The first item with a text is the level number. Items are drawn in list order, so the search
    // for pictures below starts from here.
    const auto label = std::find_if(p.items.begin(), p.items.end(),
                                    [](const HudItem& i) { return i.text != nullptr; });
    ASSERT_NE(label, p.items.end());
    EXPECT_EQ(label->text->text(), "7");
    // The number fits the box it sits in, and is drawn over the icon there.
    const Vec2 num = bar->Find("Num")->gameObject().GetComponent<RectTransform>()->sizeDelta;
    // Only the height is compared.
    EXPECT_LE(label->size.y, num.y);
    EXPECT_TRUE(
        std::none_of(label, p.items.end(), [](const HudItem& i) { return i.image && !i.text; }));
    // The fill's back and bar have no rectangles of their own: they fill the Fill's.
    const Vec2 fill = bar->Find("Fill")->gameObject().GetComponent<RectTransform>()->sizeDelta;
    // Counts the pictures whose size matches the Fill's rectangle: its back and its bar.
    const auto filled = std::count_if(p.items.begin(), p.items.end(), [&](const HudItem& i) {
        return i.image && glm::length(i.size - fill) < 1e-3f;
    });
    EXPECT_EQ(filled, 2);
}

TEST_F(WorldTest, HudUnderACanvasIsNotDrawnInTheWorld) {
    // The same kinds of parts as in a health bar, but under a canvas, where they belong to the HUD
    // and must give no world panel.
    GameObject* canvas = e_.scene.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<RectTransform>();
    GameObject* label = e_.scene.CreateObject("Label", &canvas->transform());
    label->AddComponent<RectTransform>();
    label->AddComponent<Text>()->SetText("HUD");
    EXPECT_TRUE(Collect().panels.empty());
}

// ---- the HUD ------------------------------------------------------------------------------------

TEST_F(WorldTest, HudPartsWithoutARectangleFillTheirParentsAndLabelsStayInside) {
    GameObject* canvas = e_.scene.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<RectTransform>()->sizeDelta = Vec2(1080, 1920);
    GameObject* bar = e_.scene.CreateObject("Bar", &canvas->transform());
    bar->transform().SetLocalPosition(Vec3(100, 200, 0));
    bar->AddComponent<RectTransform>()->sizeDelta = Vec2(400, 80);
    auto add = [&](const char* name, GameObject* parent) {
        return e_.scene.CreateObject(name, &parent->transform());
    };
    add("Back", bar)->AddComponent<Image>();
    // A group without a rectangle or a picture passes the bar's on to what it holds.
    GameObject* group = add("Group", bar);
    group->transform().SetLocalPosition(Vec3(30, 0, 0));
    add("Fill", group)->AddComponent<Image>();
    add("Label", group)->AddComponent<Text>()->SetText("Level 3");
    GameObject* big = add("Big", bar);
    big->AddComponent<RectTransform>()->sizeDelta = Vec2(900, 300);
    big->AddComponent<Text>()->SetText("9");
    GameObject* hidden = add("Hidden", bar);
    hidden->AddComponent<Image>();
    hidden->SetActive(false);

    const auto hud = CollectHud(e_.scene);
    ASSERT_EQ(hud.size(), 1u);
    struct Expected {
        const char* name;
        Vec2 centre, size;
    };
    const std::vector<Expected> expected{{"Bar", Vec2(100, 200), Vec2(400, 80)},
                                         {"Back", Vec2(100, 200), Vec2(400, 80)},
                                         {"Fill", Vec2(100, 200), Vec2(400, 80)},
                                         {"Label", Vec2(100, 200), Vec2(400, 80)},
                                         {"Big", Vec2(100, 200), Vec2(400, 80)}};
    const auto& items = hud.front().items;
    ASSERT_EQ(items.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(items[i].object->name, expected[i].name);
        EXPECT_EQ(items[i].centre, expected[i].centre);
        EXPECT_EQ(items[i].size, expected[i].size);
    }
    EXPECT_NE(items[2].image, nullptr);
    EXPECT_NE(items[3].text, nullptr);
    // Drawn and hit alike: a point on the bar is inside the filled parts.
    EXPECT_TRUE(items[2].Contains(Vec2(290, 230)));
    EXPECT_FALSE(items[2].Contains(Vec2(310, 200)));
}

}  // namespace
}  // namespace cf
