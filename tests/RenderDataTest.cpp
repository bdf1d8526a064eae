/*
 * Checks particle playback over time, and checks that level JSON for renderers, rigs and particles
 * either reaches the spawned components or is reported at the offending value. The playback tests
 * build a ParticleSystem in code and step the engine by fixed frames. The data tests load level
 * text into the engine's templates; the good level is then spawned and read back both through its
 * components and through the field writers. Bad levels stop at loading, where the collected errors
 * are examined. The parameterised suites keep one situation per row.
 */
#include <gtest/gtest.h>

#include "AssetFolders.h"

#include <string>
#include <vector>

#include "TestSupport.h"
#include "content/ComponentCatalog.h"
#include "content/ContentLoader.h"
#include "platform/AnimationRig.h"
#include "platform/ComponentType.h"
#include "platform/Engine.h"
#include "platform/MeshRenderer.h"
#include "platform/ParticleSystem.h"
#include "platform/SkinnedMeshRenderer.h"
#include "platform/SpriteRenderer.h"

namespace cf {
namespace {

using Json = nlohmann::ordered_json;

// Quarter-second frames keep every expected time exact in floating point.
constexpr double kFrame = 0.25;

class ParticleTest : public ::testing::Test {
  protected:
    // The object is inactive while the component is added and its fields are set, so activation
    // sees the requested values. On an active object, playOnAwake could be acted on before the
    // caller's choice was stored.
    ParticleSystem* Make(bool loop, float duration, bool playOnAwake = true) {
        GameObject* o = e_.scene.CreateObject("Effect");
        o->SetActive(false);
        auto* ps = o->AddComponent<ParticleSystem>();
        ps->loop = loop;
        ps->duration = duration;
        ps->playOnAwake = playOnAwake;
        o->SetActive(true);
        return ps;
    }
    // Advances n quarter seconds of unscaled time, so four frames make one second at time scale 1.
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            e_.Frame(kFrame);
    }
    Engine e_;
};

// One playback run: the inputs are loop, timeScale and frames; playing and time are what the
// system must report after the last frame. The duration is 1 second in every run.
struct PlaybackCase {
    const char* name;
    bool loop;
    float timeScale;
    int frames;
    bool playing;
    float time;
};
void PrintTo(const PlaybackCase& c, std::ostream* os) {
    *os << c.name;
}

class ParticlePlaybackTest : public ParticleTest,
                             public ::testing::WithParamInterface<PlaybackCase> {};

TEST_P(ParticlePlaybackTest, TimeAdvancesWithGameTime) {
    const PlaybackCase& c = GetParam();
    ParticleSystem* ps = Make(c.loop, 1.0f);
    // Set by each case, even when it is 1, and before the first frame, so the whole run goes at
    // one speed.
    Time::SetTimeScale(c.timeScale);
    Frames(c.frames);
    EXPECT_EQ(ps->isPlaying(), c.playing);
    EXPECT_FLOAT_EQ(ps->time(), c.time);
}

// Expected time is frames × 0.25 × timeScale, then wrapped or held at the duration. Five looping
// frames give 1.25, which wraps to 0.25; six one-shot frames give 1.5, which is held at 1.0. Eight
// frames at half speed land exactly on 1.0, and reaching the duration already counts as stopped.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParticlePlaybackTest,
    ::testing::Values(PlaybackCase{"OneShotBeforeItsEnd", false, 1, 3, true, 0.75f},
                      PlaybackCase{"OneShotStopsAtItsDuration", false, 1, 6, false, 1.0f},
                      PlaybackCase{"LoopWrapsAround", true, 1, 5, true, 0.25f},
                      PlaybackCase{"HalfTimeScaleHalvesTheSpeed", false, 0.5f, 6, true, 0.75f},
                      PlaybackCase{"HalfTimeScaleStopsLater", false, 0.5f, 8, false, 1.0f},
                      PlaybackCase{"TimeScaleZeroHolds", false, 0, 10, true, 0}),
    [](const ::testing::TestParamInfo<PlaybackCase>& info) { return info.param.name; });

// The duration of 2 seconds is longer than any stretch played here, so each halt comes from Stop
// or from disabling, not from the effect ending by itself.
TEST_F(ParticleTest, PlayAndStop) {
    ParticleSystem* ps = Make(false, 2.0f);
    Frames(2);
    ps->Play();  // already playing: undisturbed
    EXPECT_FLOAT_EQ(ps->time(), 0.5f);
    ps->Stop();
    // Time passes while stopped, to show that Stop freezes the position at 0.5 and does not rewind
    // it; the rewind belongs to the next Play.
    Frames(2);
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_FLOAT_EQ(ps->time(), 0.5f);
    ps->Play();  // from the start again
    EXPECT_FLOAT_EQ(ps->time(), 0);
    Frames(1);
    EXPECT_FLOAT_EQ(ps->time(), 0.25f);
    // Disabling holds the time at 0.25 without a call to Stop.
    ps->SetEnabled(false);
    Frames(2);
    EXPECT_FLOAT_EQ(ps->time(), 0.25f);
}

TEST_F(ParticleTest, PlayOnAwakeReplaysOnEachActivation) {
    // A control beside the effect: it is activated by Make as well, but must stay silent because
    // playOnAwake is false.
    ParticleSystem* still = Make(false, 1.0f, false);
    ParticleSystem* effect = Make(false, 1.0f, true);
    EXPECT_FALSE(still->isPlaying());
    // 1.25 seconds, past the 1-second duration, so the effect has ended by itself before it is
    // activated again.
    Frames(5);
    EXPECT_FALSE(effect->isPlaying());
    effect->gameObject().SetActive(false);
    effect->gameObject().SetActive(true);
    EXPECT_TRUE(effect->isPlaying());
    EXPECT_FLOAT_EQ(effect->time(), 0);
    EXPECT_FALSE(still->isPlaying());
}

// ---- from data -------------------------------------------------------------------------------

class RenderDataTest : public ::testing::Test {
  protected:
    // GoogleTest calls this once for each suite that inherits it, so with the derived error suite
    // the registration runs more than once in a process. It has to precede loading, which looks
    // component types up by the names in the JSON.
    static void SetUpTestSuite() { RegisterAllComponents(); }
    // The text is always stored as levels/a.json, the key under which a test later finds the
    // template. The result is false when loading fails, with the reasons left in errors_.
    bool LoadLevel(const std::string& text) {
        return test::LoadAssets(dir_, {{"levels/a.json", text}}, e_.templates, errors_);
    }
    std::string ErrorList() const { return test::ErrorList(errors_); }
    test::TempDir dir_;
    Engine e_;
    std::vector<DataError> errors_;
};

// What the scene dump shows of one field.
Json Dumped(const Component& c, const std::string& field) {
    // An unknown field gives a null value, so a renamed field fails the comparison instead of
    // dereferencing a null pointer.
    const FieldInfo* f = c.type()->Field(field);
    return f ? f->write(c) : Json();
}

TEST_F(RenderDataTest, LevelDataReachesTheComponentsAndTheDump) {
    // Optional parts are left out on purpose: Wood has no colour, two colours have no alpha, and
    // one rig has no target. The checks below pin what each omission turns into.
    ASSERT_TRUE(LoadLevel(R"({"name": "L", "children": [
        {"name": "Crate", "components": [{"type": "MeshRenderer", "mesh": "crate",
            "materials": [{"name": "Wood"}, {"name": "Metal", "color": [0.5, 0.5, 0.5, 0.25]}]}]},
        {"name": "Bot", "components": [
            {"type": "SkinnedMeshRenderer", "mesh": "bot", "enabled": false,
             "material": {"name": "BotBlue", "color": [0, 0, 1]}},
            {"type": "RigBuilder", "target": "Crate"}]},
        {"name": "Arrow", "components": [
            {"type": "SpriteRenderer", "sprite": "arrow", "color": [1, 0, 0], "sortingOrder": 3},
            {"type": "RigBuilder", "enabled": false}]},
        {"name": "Fx", "components": [{"type": "ParticleSystem", "duration": 2, "loop": false,
                                        "playOnAwake": false}]}]})"))
        << ErrorList();
    GameObject* level = e_.scene.Spawn(*e_.templates.Find("levels/a.json"));
    // Dereferences the result of Find at once, so it may be used only for names that are in the
    // level text above.
    auto child = [&](const char* name) { return &level->transform().Find(name)->gameObject(); };

    auto* mesh = child("Crate")->GetComponent<MeshRenderer>();
    ASSERT_EQ(mesh->materials().size(), 2u);
    // A material without a colour gets the default one, which the dump below shows as opaque
    // white.
    EXPECT_EQ(mesh->materials()[0], (Material{"Wood", Color{}}));
    EXPECT_EQ(mesh->materials()[1], (Material{"Metal", Color{0.5f, 0.5f, 0.5f, 0.25f}}));
    // Halves and quarters are exact in float, so the dumped numbers equal the parsed ones without
    // a tolerance.
    EXPECT_EQ(Dumped(*mesh, "materials"),
              Json::parse(R"([{"name": "Wood", "color": [1.0, 1.0, 1.0, 1.0]},
                              {"name": "Metal", "color": [0.5, 0.5, 0.5, 0.25]}])"));

    auto* skinned = child("Bot")->GetComponent<SkinnedMeshRenderer>();
    EXPECT_FALSE(skinned->enabled());
    // Three colour components are enough; alpha is then 1.
    EXPECT_EQ(skinned->material(), (Material{"BotBlue", Color{0, 0, 1, 1}}));
    // The data calls this component RigBuilder, while the class that answers for it is
    // AnimationRig.
    EXPECT_TRUE(child("Bot")->GetComponent<AnimationRig>()->enabled());
    // The target is written as a name and must resolve to the object of this spawned level,
    // compared here by address.
    EXPECT_EQ(child("Bot")->GetComponent<AnimationRig>()->target.get(), child("Crate"));

    auto* sprite = child("Arrow")->GetComponent<SpriteRenderer>();
    EXPECT_EQ(sprite->color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(sprite->sortingOrder, 3);
    EXPECT_FALSE(child("Arrow")->GetComponent<AnimationRig>()->enabled());
    EXPECT_EQ(child("Arrow")->GetComponent<AnimationRig>()->target.get(), nullptr);

    auto* fx = child("Fx")->GetComponent<ParticleSystem>();
    EXPECT_FALSE(fx->isPlaying());
    EXPECT_FLOAT_EQ(fx->duration, 2);
    // The dump also carries running state that the level data never sets directly.
    EXPECT_EQ(Dumped(*fx, "isPlaying"), false);
}

struct BadRenderData {
    const char* name;
    const char* component;  // one component entry of the level's root
    const char* path;       // below /components/0
    const char* fragment;
};
void PrintTo(const BadRenderData& c, std::ostream* os) {
    *os << c.name;
}

class RenderDataErrorTest : public RenderDataTest,
                            public ::testing::WithParamInterface<BadRenderData> {};

// Exactly one error is expected, so a single mistake must not set off follow-up errors. The path
// is checked in full, the message only for a telling fragment, which leaves its wording free to
// change.
TEST_P(RenderDataErrorTest, IsReportedAtTheBadValue) {
    // The case's text is spliced in as the only component, which is why the expected paths start
    // at /components/0.
    EXPECT_FALSE(
        LoadLevel(std::string(R"({"name": "L", "components": [)") + GetParam().component + "]}"));
    ASSERT_EQ(errors_.size(), 1u) << ErrorList();
    EXPECT_EQ(errors_[0].path, std::string("/components/0") + GetParam().path);
    EXPECT_NE(errors_[0].message.find(GetParam().fragment), std::string::npos) << ErrorList();
}

// Paths go down to the element at fault: index 1 when the second material is bad, and the key
// itself when it is unknown. A missing name is reported at the place where it would stand.
INSTANTIATE_TEST_SUITE_P(
    Planted, RenderDataErrorTest,
    ::testing::Values(
        BadRenderData{"MaterialWithoutName",
                      R"({"type": "MeshRenderer", "materials": [{"color": [1, 0, 0]}]})",
                      "/materials/0/name", "non-empty string"},
        BadRenderData{"MaterialColorTooShort",
                      R"({"type": "MeshRenderer",
                          "materials": [{"name": "A"}, {"name": "B", "color": [1, 0]}]})",
                      "/materials/1/color", "[r, g, b]"},
        BadRenderData{
            "MaterialUnknownKey",
            R"({"type": "MeshRenderer", "materials": [{"name": "A", "colour": [1, 0, 0]}]})",
            "/materials/0/colour", "unknown key"},
        BadRenderData{"MaterialAsBareName",
                      R"({"type": "SkinnedMeshRenderer", "material": "BotBlue"})", "/material",
                      "expected a material"}),
    [](const ::testing::TestParamInfo<BadRenderData>& info) { return info.param.name; });

}  // namespace
}  // namespace cf
