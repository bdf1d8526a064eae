// Pictures of the running game, as a player would see them, taken by a headless script.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "TestSupport.h"
#include "platform/gles/PngFile.h"

namespace cf {
namespace {

bool HasXvfbRun() {
    return std::system("command -v xvfb-run >/dev/null 2>&1") == 0;
}

int RunCommand(const std::string& command, std::string& output) {
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p)
        return -1;
    std::array<char, 4096> buf{};
    for (size_t n; (n = std::fread(buf.data(), 1, buf.size(), p)) > 0;)
        output.append(buf.data(), n);
    const int st = ::pclose(p);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// The game's binary under a virtual display, with the leak suppressions of the GL drivers;
// `env` goes before it (e.g. SDL's audio driver).
int RunGame(const std::string& args, std::string& output, const std::string& env = "") {
    static const std::string suppressions =
        (std::filesystem::path(__FILE__).parent_path() / "lsan.supp").string();
    return RunCommand("xvfb-run -a env " + env + (env.empty() ? "" : " ") +
                          "LSAN_OPTIONS=suppressions=" + suppressions + ":print_suppressions=0 " +
                          CROWDFORGE_BINARY + " " + args,
                      output);
}

struct Rgb {
    int r, g, b;
};

Rgb At(const RgbaImage& image, int x, int yFromTop) {
    const auto* p = &image.pixels[(static_cast<size_t>(yFromTop) * image.width + x) * 4];
    return Rgb{p[0], p[1], p[2]};
}

// The probe's pure green; the country round the level is a far duller green.
bool Greenish(const Rgb& c) {
    return c.g > 60 && c.r * 3 < c.g && c.b * 3 < c.g;
}

// The game's data with a green box planted right of the camera's line of sight, so the shot
// shows whether the world is drawn and the right way round (+x is screen-right).
std::string AssetsWithProbe(const test::TempDir& dir) {
    const std::string assets = dir / "assets";
    std::filesystem::copy(CROWDFORGE_TEST_ASSETS, assets, std::filesystem::copy_options::recursive);
    std::string scene = test::ReadFile(assets + "/scene.json");
    const std::string anchor = "\"objects\": [";
    const size_t at = scene.find(anchor);
    EXPECT_NE(at, std::string::npos);
    scene.insert(at + anchor.size(),
                 R"({"name": "Probe", "position": [2.5, 1, 3], "scale": [2, 2, 2], "components": )"
                 R"([{"type": "MeshRenderer", "mesh": "box", )"
                 R"("materials": [{"name": "Probe", "color": [0, 1, 0, 1]}]}]},)");
    test::WriteFile(assets + "/scene.json", scene);
    // Its material is listed like any other, white so its own colour shows pure.
    auto art = nlohmann::ordered_json::parse(test::ReadFile(assets + "/render/art.json"));
    art["materials"]["Probe"] = {1, 1, 1};
    test::WriteFile(assets + "/render/art.json", art.dump(2));
    return assets;
}

TEST(ShotTest, ShotOfTheFirstLevelShowsTheWorldAndTheHud) {
    if (!HasXvfbRun())
        GTEST_SKIP() << "xvfb-run is not installed";
    test::TempDir dir;
    const std::string assets = AssetsWithProbe(dir);
    const std::string png = dir / "level.png";
    // The level is spawned by the first frame; the camera has not moved yet.
    test::WriteFile(dir / "run.txt", "frames 1\nshot " + png + "\n");
    std::string output;
    const int status = RunGame("--headless --script " + (dir / "run.txt") + " --assets " + assets +
                                   " --data-dir " + (dir / "data") + " --trace " + (dir / "trace"),
                               output);
    ASSERT_EQ(status, 0) << output;
    const std::string trace = test::ReadFile(dir / "trace");
    ASSERT_EQ(trace.find("shot_refused"), std::string::npos) << trace;

    RgbaImage image;
    ASSERT_TRUE(ReadPng(png, image)) << output;
    ASSERT_EQ(image.width, 1080);
    ASSERT_EQ(image.height, 1920);

    // The probe is drawn right of the middle and nowhere left of it.
    int right = 0, left = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (Greenish(At(image, x, y)))
                ++(x >= image.width / 2 ? right : left);
    EXPECT_GT(right, 2000);
    EXPECT_EQ(left, 0);

    // The Start button (canvas (0, -600), 500 x 160) stands out from the sky in the top corner.
    const Rgb button = At(image, 540, 960 + 600);
    const Rgb sky = At(image, 4, 4);
    EXPECT_TRUE(button.r != sky.r || button.g != sky.g || button.b != sky.b);
}

// Pixels in a part of the picture (fractions of its size) that pass a test.
template <class Test>
int Count(const RgbaImage& image, float x0, float y0, float x1, float y1, Test test) {
    int n = 0;
    for (int y = static_cast<int>(y0 * image.height); y < static_cast<int>(y1 * image.height); ++y)
        for (int x = static_cast<int>(x0 * image.width); x < static_cast<int>(x1 * image.width);
             ++x)
            n += test(At(image, x, y)) ? 1 : 0;
    return n;
}

// The player's blue fighters, lit or in shade; the sky is blue too, but far less saturated.
bool FighterBlue(const Rgb& c) {
    return c.b > 80 && c.g * 100 < c.b * 65 && c.r * 100 < c.b * 40;
}
bool Dark(const Rgb& c) {
    return c.r < 90 && c.g < 90 && c.b < 90;
}
// Half as bright as the sky or less: something translucent and dark drawn over it.
bool Dimmed(const Rgb& c) {
    return c.r < 80 && c.g < 110 && c.b < 130;
}
bool White(const Rgb& c) {
    return c.r > 215 && c.g > 215 && c.b > 215;
}

// The labels' font is the assets' fonts/hud.ttf (the build's own, under a copied folder); one
// the folder holds that is no font leaves the labels out with one log line, nothing else.
TEST(ShotTest, TheHudFontComesFromTheAssetsAndABrokenOneOnlyLeavesTheLabelsOut) {
    if (!HasXvfbRun())
        GTEST_SKIP() << "xvfb-run is not installed";
    for (const bool broken : {false, true}) {
        SCOPED_TRACE(broken ? "broken font" : "the build's font");
        test::TempDir dir;
        const std::string assets = AssetsWithProbe(dir);
        if (broken)
            test::WriteFile(std::filesystem::path(assets) / "fonts/hud.ttf", "not a font");
        const std::string png = dir / "level.png";
        test::WriteFile(dir / "run.txt",
                        "frames 1\nshot " + png + "\nframes 2\nshot " + png + "\n");
        std::string output;
        const int status =
            RunGame("--headless --script " + (dir / "run.txt") + " --assets " + assets +
                        " --data-dir " + (dir / "data") + " --trace " + (dir / "trace"),
                    output);
        ASSERT_EQ(status, 0) << output;
        const std::string trace = test::ReadFile(dir / "trace");
        int lines = 0;
        for (size_t at = 0; (at = trace.find("hud: no labels", at)) != std::string::npos; ++at)
            ++lines;
        EXPECT_EQ(lines, broken ? 1 : 0) << trace;
        if (broken) {
            EXPECT_NE(trace.find("fonts/hud.ttf is not a TrueType font"), std::string::npos);
        }
        RgbaImage image;
        ASSERT_TRUE(ReadPng(png, image)) << output;
        // The Start button's "PLAY": white letters on the button, or none.
        const int white = Count(image, 0.3f, 0.78f, 0.7f, 0.86f, White);
        if (broken) {
            EXPECT_EQ(white, 0);
        } else {
            EXPECT_GT(white, 300);
        }
    }
}

// A save that cannot be made is said on the screen too: a short line near the bottom edge.
TEST(ShotTest, APlayerNoticeShowsNearTheBottomOnlyWhenASaveFailed) {
    if (!HasXvfbRun())
        GTEST_SKIP() << "xvfb-run is not installed";
    auto reddish = [](const Rgb& c) { return c.r > c.g + 25 && c.r > c.b + 25; };
    for (const bool blocked : {false, true}) {
        SCOPED_TRACE(blocked ? "saves fail" : "saves work");
        test::TempDir dir;
        if (blocked)
            test::WriteFile(dir / "data/data", "a file where the profile's folder belongs");
        const std::string png = dir / "notice.png";
        test::WriteFile(dir / "run.txt", "frames 2\nshot " + png + "\n");
        std::string output;
        const int status = RunGame(
            "--headless --script " + (dir / "run.txt") + " --data-dir " + (dir / "data"), output);
        ASSERT_EQ(status, 0) << output;
        RgbaImage image;
        ASSERT_TRUE(ReadPng(png, image)) << output;
        const int band = Count(image, 0.1f, 0.93f, 0.9f, 0.955f, reddish);
        if (blocked)
            EXPECT_GT(band, 10000) << output;
        else
            EXPECT_EQ(band, 0);
    }
}

// A phone's screen with a notch above and a home bar below: the HUD keeps to the rest.
TEST(ShotTest, OnANotchedPhoneTheHudKeepsBelowTheNotch) {
    if (!HasXvfbRun())
        GTEST_SKIP() << "xvfb-run is not installed";
    auto shot = [&](const std::string& insets) {
        test::TempDir dir;
        const std::string png = dir / "phone.png";
        test::WriteFile(dir / "run.txt", "frames 2\nshot " + png + "\n");
        std::string output;
        const int status =
            RunGame("--headless --script " + (dir / "run.txt") + " --data-dir " + (dir / "data") +
                        " --window-size 390x844 --safe-area " + insets,
                    output);
        EXPECT_EQ(status, 0) << output;
        RgbaImage image;
        EXPECT_TRUE(ReadPng(png, image)) << output;
        return image;
    };
    // The right-hand strip holds the coin count and the settings gear (white on dark); the
    // world there is grass. 47 of 844 rows are the notch's.
    const float notch = 47.0f / 844;
    const RgbaImage notched = shot("0,47,0,34");
    ASSERT_EQ(notched.width, 390);
    ASSERT_EQ(notched.height, 844);
    EXPECT_EQ(Count(notched, 0.8f, 0, 1, notch, White), 0);
    EXPECT_GT(Count(notched, 0.8f, notch, 1, 0.2f, White), 40);  // the count and the gear
    // The same screen without insets has them up in the notch's rows.
    const RgbaImage plain = shot("0,0,0,0");
    EXPECT_GT(Count(plain, 0.8f, 0, 1, notch, White), 20);
}

TEST(ShotTest, WindowShowsTheCrowdTheHudTheStatsAndTheDebugPanel) {
    if (!HasXvfbRun())
        GTEST_SKIP() << "xvfb-run is not installed";
    test::TempDir dir;
    const std::string png = dir / "window.png";
    std::string output;
    // No sound card is needed: SDL's silent driver takes the clips.
    const int status = RunGame(
        "--window --stats --debug-panel --quit-after 30"
        " --window-shot " +
            png + " --data-dir " + (dir / "data"),
        output, "SDL_AUDIODRIVER=dummy");
    ASSERT_EQ(status, 0) << output;
    RgbaImage image;
    ASSERT_TRUE(ReadPng(png, image)) << output;
    ASSERT_EQ(image.width * 16, image.height * 9) << image.width << " x " << image.height;

    // The crowd waits on the road below the middle, clear of the HUD.
    EXPECT_GT(Count(image, 0.2f, 0.4f, 0.8f, 0.65f, FighterBlue), image.width * image.height / 80);
    EXPECT_EQ(Count(image, 0, 0.9f, 1, 1, FighterBlue), 0);
    // "Level 1" in the level bar at the top: white letters on their dark outline.
    EXPECT_GT(Count(image, 0.25f, 0.03f, 0.7f, 0.07f, Dark), 40);
    // The frame statistics in the top-left corner, light text on a dark backing.
    EXPECT_GT(Count(image, 0, 0, 0.2f, 0.06f, White), 40);
    EXPECT_GT(Count(image, 0, 0, 0.2f, 0.06f, Dark), 400);
    // The debug panel folded in the bottom-left corner: its title over the sky.
    EXPECT_GT(Count(image, 0, 0.95f, 0.3f, 1, White), 10);
    EXPECT_GT(Count(image, 0, 0.95f, 0.3f, 1, Dimmed), 1000);
    EXPECT_EQ(Count(image, 0.7f, 0.95f, 1, 1, White), 0);
}

// ---- every phase of a level -------------------------------------------------------------------

bool EnemyRed(const Rgb& c) {
    return c.r > 90 && c.g * 100 < c.r * 50 && c.b * 100 < c.r * 50;
}
// The grid's cells: pale tiles on the arena floor.
bool Pale(const Rgb& c) {
    return c.r > 170 && c.g > 170 && c.b > 170;
}
// The avatar's face.
bool Skin(const Rgb& c) {
    return c.r > 180 && c.g > 130 && c.b > 100 && c.r > c.g + 15 && c.g > c.b + 10;
}
// Light and see-through over the park: the joystick's ring.
bool Light(const Rgb& c) {
    return c.r > 150 && c.g > 150 && c.b > 150;
}

// The game's data with every enemy at 1 health, so any level's battle is won in a moment and
// the park follows whatever the levels hold.
std::string AssetsWithWeakEnemies(const test::TempDir& dir) {
    const std::string assets = dir / "assets";
    std::filesystem::copy(CROWDFORGE_TEST_ASSETS, assets, std::filesystem::copy_options::recursive);
    for (const auto& entry : std::filesystem::directory_iterator(assets + "/templates/bots")) {
        auto bot = nlohmann::ordered_json::parse(test::ReadFile(entry.path().string()));
        bool enemy = false;
        for (auto& c : bot["components"])
            if (c["type"] == "EnemyBot") {
                c["countHealth"] = 1;
                enemy = true;
            }
        if (enemy)
            test::WriteFile(entry.path().string(), bot.dump(2));
    }
    return assets;
}

// One run through a level, a picture in each phase. A player's drag ends the runner hint (which
// holds the game still on the first levels); the track's end is called at once, since the level
// content decides how long the track is.
constexpr const char* kPhaseScript = R"(frames 2
button 0
frames 45
press 540 500
frames 2
move 545 500
frames 60
shot {dir}/runner.png
release 545 500
frames 1
call BotsController EndRunner
frames 150
shot {dir}/merge.png
button 3
frames 15
shot {dir}/battle.png
frames 200
shot {dir}/victory.png
frames 1000
joystick 0 0.6
frames 1
shot {dir}/idle.png
)";

class PhaseShotTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (!HasXvfbRun())
            return;
        dir_ = new test::TempDir;
        const test::TempDir& dir = *dir_;
        const std::string assets = AssetsWithWeakEnemies(dir);
        std::string script = kPhaseScript;
        for (size_t at; (at = script.find("{dir}")) != std::string::npos;)
            script.replace(at, 5, dir.str());
        test::WriteFile(dir / "run.txt", script);
        status_ = RunGame("--headless --script " + (dir / "run.txt") + " --assets " + assets +
                              " --data-dir " + (dir / "data") + " --trace " + (dir / "trace") +
                              " --seed 3",
                          output_);
        trace_ = test::ReadFile(dir / "trace");
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }

    void SetUp() override {
        if (!dir_)
            GTEST_SKIP() << "xvfb-run is not installed";
        ASSERT_EQ(status_, 0) << output_;
        ASSERT_EQ(trace_.find("shot_refused"), std::string::npos) << trace_;
    }

    static RgbaImage Picture(const std::string& name) {
        RgbaImage image;
        EXPECT_TRUE(ReadPng(*dir_ / name, image)) << name;
        EXPECT_EQ(image.width, 1080);
        EXPECT_EQ(image.height, 1920);
        return image;
    }
    // The level label at the top middle and the coin label at the top right: white letters
    // on their dark outline.
    static void ExpectLabels(const RgbaImage& image, bool level) {
        if (level) {
            EXPECT_GT(Count(image, 0.3f, 0.02f, 0.62f, 0.07f, White), 200);
            EXPECT_GT(Count(image, 0.3f, 0.02f, 0.62f, 0.07f, Dark), 200);
        }
        EXPECT_GT(Count(image, 0.74f, 0.02f, 0.97f, 0.07f, White), 100);
        EXPECT_GT(Count(image, 0.74f, 0.02f, 0.97f, 0.07f, Dark), 100);
    }
    static int Everywhere(const RgbaImage& image, bool (*test)(const Rgb&)) {
        return Count(image, 0, 0.1f, 1, 1, test);
    }

    static inline test::TempDir* dir_ = nullptr;
    static inline int status_ = -1;
    static inline std::string output_, trace_;
};

TEST_F(PhaseShotTest, TheRunnerShowsTheCrowdUnderTheHud) {
    const RgbaImage image = Picture("runner.png");
    ExpectLabels(image, true);
    EXPECT_GT(Everywhere(image, FighterBlue), image.width * image.height / 100);
}

TEST_F(PhaseShotTest, TheMergePartShowsTheGridWithTheCrowdOnIt) {
    const RgbaImage image = Picture("merge.png");
    ExpectLabels(image, true);
    EXPECT_GT(Everywhere(image, FighterBlue), image.width * image.height / 200);
    EXPECT_GT(Everywhere(image, EnemyRed), image.width * image.height / 400);
    // The cells stand out from the arena floor, the player's and the enemy's alike.
    EXPECT_GT(Count(image, 0, 0.15f, 1, 0.45f, Pale), image.width * image.height / 200);
    EXPECT_GT(Count(image, 0, 0.45f, 1, 0.85f, Pale), image.width * image.height / 200);
}

TEST_F(PhaseShotTest, TheBattleShowsBothSides) {
    const RgbaImage image = Picture("battle.png");
    ExpectLabels(image, true);
    EXPECT_GT(Everywhere(image, FighterBlue), image.width * image.height / 200);
    EXPECT_GT(Everywhere(image, EnemyRed), image.width * image.height / 400);
}

// The hand-over after a won battle: the survivors stay standing where they fought, the board
// under them gone.
TEST_F(PhaseShotTest, TheVictoryKeepsTheSurvivorsInSight) {
    const RgbaImage image = Picture("victory.png");
    EXPECT_GT(Everywhere(image, FighterBlue), image.width * image.height / 400);
}

TEST_F(PhaseShotTest, TheParkShowsTheAvatarAndTheJoystick) {
    ASSERT_NE(trace_.find(R"("object":"Joystick","active":true)"), std::string::npos)
        << "the battle was won and the park handed over";
    const RgbaImage image = Picture("idle.png");
    ExpectLabels(image, false);  // the level bar is gone in the park
    // The avatar's head, in proportion to its body: a couple of hundred pixels of skin (the
    // camera stands back on a portrait screen to keep the park's pads in view).
    EXPECT_GT(Everywhere(image, Skin), 150);
    // The joystick where the HUD puts it (canvas (0, -500), 320 across): its ring, with the
    // knob pushed up by the script's axes, and nothing of it elsewhere at that height.
    EXPECT_GT(Count(image, 0.35f, 0.68f, 0.65f, 0.85f, Light), 3000);
}

}  // namespace
}  // namespace cf
