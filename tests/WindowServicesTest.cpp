// Sound and rumble behind the window: clips read as WAV bytes from the assets and mixed, and how
// each haptic pattern feels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/AssetFolder.h"
#include "platform/Engine.h"
#include "platform/MemoryAssets.h"
#include "platform/sdl/SdlAudio.h"
#include "platform/sdl/SdlHaptics.h"

namespace cf {
namespace {

// A PCM WAV file's bytes: 16-bit samples, interleaved when there are several channels.
std::string Wav(int rate, int channels, const std::vector<std::int16_t>& samples) {
    std::string out;
    auto u32 = [&](std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); };
    const auto bytes = static_cast<std::uint32_t>(samples.size() * 2);
    out += "RIFF";
    u32(36 + bytes);
    out += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(static_cast<std::uint16_t>(channels));
    u32(static_cast<std::uint32_t>(rate));
    u32(static_cast<std::uint32_t>(rate * channels * 2));
    u16(static_cast<std::uint16_t>(channels * 2));
    u16(16);
    out += "data";
    u32(bytes);
    out.append(reinterpret_cast<const char*>(samples.data()), bytes);
    return out;
}

// A clip's level over its sounding part (samples above the dither's few steps), and its peak.
struct Loudness {
    double rmsDb = -200;
    int peak = 0;
};
template <class Samples>
Loudness LoudnessOf(const Samples& samples) {
    Loudness out;
    double sum = 0;
    size_t sounding = 0;
    for (const std::int16_t v : samples) {
        out.peak = std::max(out.peak, std::abs(static_cast<int>(v)));
        if (std::abs(v) > 3) {
            sum += static_cast<double>(v) * v;
            ++sounding;
        }
    }
    if (sounding > 0)
        out.rmsDb = 20 * std::log10(std::sqrt(sum / static_cast<double>(sounding)) / 32767);
    return out;
}

class ClipPlayerTest : public ::testing::Test {
  protected:
    // Silences the echo only; the tests still read reports from the log's history.
    ClipPlayerTest() { e_.log.SetEcho(false); }

    // A clip of one constant value, at the mix's own rate, in the assets' audio folder.
    void Flat(const std::string& name, std::int16_t value, size_t count) {
        assets_->Put("audio/" + name,
                     Wav(ClipPlayer::kRate, 1, std::vector<std::int16_t>(count, value)));
    }

    std::vector<std::int16_t> Mix(ClipPlayer& p, int frames) {
        // The filler is neither silence nor an expected sum, so a frame that the player leaves
        // unwritten shows up in the checks.
        std::vector<std::int16_t> out(static_cast<size_t>(frames), 12345);
        p.Mix(out.data(), frames);
        return out;
    }

    std::shared_ptr<MemoryAssets> assets_ = std::make_shared<MemoryAssets>();
    Engine e_;
};

TEST_F(ClipPlayerTest, ClipsPlayTogetherAndEndOnTheirOwn) {
    Flat("long.wav", 1000, 100);
    Flat("short.wav", 2000, 50);
    ClipPlayer p(assets_, "audio", e_.log);
    p.Play("long.wav", 1);
    p.Play("short", 0.5f);  // the extension may be left out
    EXPECT_EQ(p.voices(), 2);
    const auto out = Mix(p, 120);
    EXPECT_EQ(out[0], 2000);
    EXPECT_EQ(out[49], 2000);
    EXPECT_EQ(out[50], 1000);
    EXPECT_EQ(out[99], 1000);
    EXPECT_EQ(out[100], 0);
    EXPECT_EQ(out[119], 0);
    EXPECT_EQ(p.voices(), 0);
    EXPECT_TRUE(e_.log.history().empty());
}

// Above 1 a volume is louder than recorded, up to the cap; what sums past the ceiling is pressed
// down by the limiter, never clipped nor wrapped around.
TEST_F(ClipPlayerTest, VolumeAboveOneIsLouderAndLoudOverlapsStayUnderFullScale) {
    Flat("soft.wav", 1000, 50);
    Flat("loud.wav", 30000, 4000);
    Flat("low.wav", -30000, 4000);
    ClipPlayer p(assets_, "audio", e_.log);
    struct Case {
        float volume;
        int expected;
    };
    for (const Case c : {Case{0.5f, 500}, Case{2, 2000}, Case{4, 4000}, Case{9, 4000}, Case{-1, 0},
                         Case{std::nanf(""), 0}}) {
        SCOPED_TRACE(c.volume);
        p.Play("soft.wav", c.volume);
        EXPECT_EQ(Mix(p, 60)[10], c.expected);
    }
    const int ceiling = static_cast<int>(ClipPlayer::kCeiling * 32767) + 1;
    for (const char* name : {"loud.wav", "low.wav"}) {
        SCOPED_TRACE(name);
        p.Play(name, 1);
        p.Play(name, 4);
        const auto out = Mix(p, 4000);
        for (const std::int16_t v : out)
            ASSERT_LE(std::abs(v), ceiling);
        // Pressed down, not silenced.
        EXPECT_GT(std::abs(out[3000]), 20000);
    }
}

TEST_F(ClipPlayerTest, PitchIsASpeedAndAClipEndsSoonerHigher) {
    Flat("tone.wav", 1000, 100);
    ClipPlayer p(assets_, "audio", e_.log);
    p.Start(p.Find("tone.wav"), 1, 2, 0, false);
    const auto out = Mix(p, 60);
    EXPECT_EQ(out[49], 1000);
    EXPECT_EQ(out[50], 0);
    EXPECT_EQ(p.voices(), 0);
}

// A burst of plays of one clip keeps its voice limit: the oldest give way with a short fade, so
// thirty coins in a second are three voices at most, not thirty piled up.
TEST_F(ClipPlayerTest, ABurstKeepsTheVoiceLimitAndTheOldestGiveWaySoftly) {
    Flat("coin.wav", 3000, ClipPlayer::kRate);  // a second long: every play would still sound
    ClipPlayer p(assets_, "audio", e_.log);
    const auto coin = p.Find("coin.wav");
    const int gap = ClipPlayer::kRate / 30;
    int loudest = 0;
    std::int16_t last = 0;
    int biggestStep = 0;
    for (int i = 0; i < 30; ++i) {
        p.Start(coin, 1, 1, 3, false);
        for (const std::int16_t v : Mix(p, gap)) {
            loudest = std::max(loudest, std::abs(static_cast<int>(v)));
            biggestStep = std::max(biggestStep, std::abs(v - last));
            last = v;
        }
        EXPECT_LE(p.voices(), 3) << "after play " << i;
    }
    // Three voices, and for a few milliseconds the one giving way.
    EXPECT_LE(loudest, 4 * 3000 + 1);
    // The first play starts at once; the ones that give way fade and never jump.
    EXPECT_LE(biggestStep, 3000);
}

TEST_F(ClipPlayerTest, MusicLoopsFadesInAndDucksUnderAStinger) {
    Flat("loop.wav", 1000, 100);
    Flat("stinger.wav", 0, ClipPlayer::kRate / 2);
    ClipPlayer p(assets_, "audio", e_.log);
    p.StartMusic(p.Find("loop.wav"), 1);
    const auto in = Mix(p, ClipPlayer::kRate);
    EXPECT_LT(in[10], 100) << "it comes in softly";
    EXPECT_EQ(in[ClipPlayer::kRate - 1], 1000) << "and loops on past its end";
    p.Start(p.Find("stinger.wav"), 1, 1, 0, true);
    const auto ducked = Mix(p, ClipPlayer::kRate / 4);
    EXPECT_NEAR(ducked.back(), 1000 * ClipPlayer::kDuckLevel, 2);
    Mix(p, ClipPlayer::kRate);
    EXPECT_EQ(Mix(p, 1)[0], 1000) << "back once the stinger is over";
    p.StartMusic(nullptr, 0);
    EXPECT_EQ(Mix(p, ClipPlayer::kRate).back(), 0);
}

TEST_F(ClipPlayerTest, ClipsOfOtherFormatsAreConverted) {
    // A tenth of a second at 44.1 kHz stereo is a tenth of a second at the mix's rate.
    assets_->Put("audio/cd.wav", Wav(44100, 2, std::vector<std::int16_t>(4410 * 2, 8000)));
    ClipPlayer p(assets_, "audio", e_.log);
    const auto clip = p.Find("cd.wav");
    ASSERT_NE(clip, nullptr);
    EXPECT_NEAR(static_cast<double>(clip->samples.size()), ClipPlayer::kRate / 10.0, 30);
    EXPECT_NEAR(clip->samples[clip->samples.size() / 2], 8000, 50);
}

// A mono IMA ADPCM WAV file of one block: its first sample whole, then 4-bit codes (two a byte,
// the earlier in the low half), and a fact chunk with the length the sound really has.
std::string ImaWav(std::int16_t first, const std::vector<std::uint8_t>& codes,
                   std::uint32_t length) {
    std::string out;
    auto u32 = [&](std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); };
    const auto block = static_cast<std::uint16_t>(4 + codes.size() / 2);
    out += "RIFF";
    u32(4 + 28 + 12 + 8 + block);
    out += "WAVEfmt ";
    u32(20);
    u16(0x11);
    u16(1);
    u32(ClipPlayer::kRate);
    u32(ClipPlayer::kRate * block / (1 + codes.size()));
    u16(block);
    u16(4);
    u16(2);
    u16(static_cast<std::uint16_t>(1 + codes.size()));
    out += "fact";
    u32(4);
    u32(length);
    out += "data";
    u32(block);
    u16(static_cast<std::uint16_t>(first));
    out += std::string{'\0', '\0'};  // step 0
    for (size_t k = 0; k + 1 < codes.size(); k += 2)
        out += static_cast<char>(codes[k] | (codes[k + 1] << 4));
    return out;
}

TEST_F(ClipPlayerTest, CompressedClipsDecodeStepByStepAndEndWhereTheirFactChunkSays) {
    // From 1000 at the smallest step (7): +7+3+1, then at step 16 +2+16+8+4, then at step 34
    // -(4+34+17+8), then at step 73 +9. The block holds four codes more than the sound.
    assets_->Put("audio/adpcm.wav", ImaWav(1000, {7, 7, 15, 0, 0, 0, 0, 0}, 5));
    ClipPlayer p(assets_, "audio", e_.log);
    const auto clip = p.Find("adpcm.wav");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->samples, (std::vector<std::int16_t>{1000, 1011, 1041, 978, 987}));
}

TEST_F(ClipPlayerTest, TheShippedClipsAreCompressedAndKeepTheirLengthAndLevel) {
    // Every clip is made at one loudness (RMS over its sounding part) under a soft limit; the
    // compression must keep each to its length, that level and clear of full scale.
    auto shipped = std::make_shared<AssetFolder>(std::vector<std::string>{CROWDFORGE_TEST_ASSETS});
    ClipPlayer p(shipped, "audio", e_.log);
    int clips = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(CROWDFORGE_TEST_ASSETS) + "/audio")) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".wav")
            continue;
        SCOPED_TRACE(name);
        ++clips;
        std::string bytes;
        std::string why;
        ASSERT_TRUE(shipped->Read("audio/" + name, 1u << 24, bytes, why)) << why;
        ASSERT_GT(bytes.size(), 48u);
        std::uint16_t format = 0;
        std::memcpy(&format, bytes.data() + 20, 2);
        EXPECT_EQ(format, 0x11) << "IMA ADPCM";
        std::uint32_t rate = 0;
        std::memcpy(&rate, bytes.data() + 24, 4);
        ASSERT_TRUE(rate == ClipPlayer::kRate || rate * 2 == ClipPlayer::kRate) << rate;
        const size_t fact = bytes.find("fact");
        ASSERT_NE(fact, std::string::npos);
        std::uint32_t length = 0;
        std::memcpy(&length, bytes.data() + fact + 8, 4);
        const auto clip = p.Find(name, name.starts_with("music_"));
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->samples.size(), length * (ClipPlayer::kRate / rate));
        const Loudness level = LoudnessOf(clip->samples);
        EXPECT_NEAR(level.rmsDb, -20, 1.5);
        EXPECT_LT(level.peak, 32000);
    }
    EXPECT_GE(clips, 20);
}

TEST_F(ClipPlayerTest, HalfRateClipsAreDoubledAndALoopAcrossItsSeam) {
    // A sine of whole periods in a loop at half the mix's rate: doubled, every sample is the sine
    // at the mix's rate, the ones beside the seam too. As a one-shot, the same file is silence
    // beyond its ends, so only its middle is the sine.
    constexpr int kHalf = ClipPlayer::kRate / 2;
    constexpr int kLength = 441;  // a twenty-fifth of a second: whole periods of 25 Hz steps
    struct Case {
        const char* label;
        double hertz;
        bool loop;
        int margin;  // samples of the doubled clip not compared at either end
    };
    const Case cases[] = {
        {"low loop", 1000, true, 0},
        {"high loop", 3000, true, 0},
        {"one-shot", 1000, false, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        constexpr double pi = 3.14159265358979323846;
        std::vector<std::int16_t> half(kLength);
        for (int i = 0; i < kLength; ++i)
            half[static_cast<size_t>(i)] = static_cast<std::int16_t>(
                std::lround(10000 * std::sin(2 * pi * c.hertz * i / kHalf)));
        assets_->Put("audio/sine.wav", Wav(kHalf, 1, half));
        ClipPlayer p(assets_, "audio", e_.log);
        const auto clip = p.Find("sine.wav", c.loop);
        ASSERT_NE(clip, nullptr);
        ASSERT_EQ(clip->samples.size(), 2u * kLength);
        double worst = 0;
        for (int i = c.margin; i < 2 * kLength - c.margin; ++i) {
            const double want = 10000 * std::sin(2 * pi * c.hertz * i / ClipPlayer::kRate);
            worst = std::max(worst, std::fabs(clip->samples[static_cast<size_t>(i)] - want));
        }
        EXPECT_LT(worst, 4) << "of an amplitude of 10000";
    }
}

TEST_F(ClipPlayerTest, TheShippedMusicLoopsJoinWithoutAClick) {
    // Played twice, a loop's last sample runs into its first: that step must be no larger than
    // the largest the loop takes anywhere inside.
    auto shipped = std::make_shared<AssetFolder>(std::vector<std::string>{CROWDFORGE_TEST_ASSETS});
    ClipPlayer p(shipped, "audio", e_.log);
    for (const char* name : {"music_run.wav", "music_battle.wav", "music_park.wav"}) {
        SCOPED_TRACE(name);
        const auto clip = p.Find(name, true);
        ASSERT_NE(clip, nullptr);
        const auto& s = clip->samples;
        ASSERT_GT(s.size(), 2u);
        int inside = 0;
        for (size_t i = 1; i < s.size(); ++i)
            inside = std::max(inside, std::abs(s[i] - s[i - 1]));
        EXPECT_LE(std::abs(s.front() - s.back()), inside);
    }
}

TEST_F(ClipPlayerTest, MutingStopsWhatPlaysAndKeepsNewClipsQuiet) {
    Flat("tap.wav", 500, 1000);
    ClipPlayer p(assets_, "audio", e_.log);
    p.Play("tap.wav", 1);
    p.SetMuted(true);
    EXPECT_EQ(Mix(p, 10), std::vector<std::int16_t>(10, 0));
    p.Play("tap.wav", 1);
    EXPECT_EQ(p.voices(), 0);
    p.SetMuted(false);
    p.Play("tap.wav", 1);
    EXPECT_EQ(Mix(p, 1)[0], 500);
}

struct BadClip {
    const char* label;
    const char* name;
    const char* bytes;  // file content; none: no file
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in BadClip's namespace.
// Failures then show the label instead of raw bytes.
void PrintTo(const BadClip& c, std::ostream* os) {
    *os << c.label;
}

class BadClipTest : public ClipPlayerTest, public ::testing::WithParamInterface<BadClip> {};

TEST_P(BadClipTest, IsReportedOnceAndPlaysNothing) {
    const BadClip& c = GetParam();
    if (c.bytes)
        assets_->Put(std::string("audio/") + c.name, c.bytes);
    assets_->Put("scene.json", "{}");
    ClipPlayer p(assets_, "audio", e_.log);
    for (int i = 0; i < 3; ++i)
        p.Play(c.name, 1);
    EXPECT_EQ(p.voices(), 0);
    EXPECT_EQ(Mix(p, 8), std::vector<std::int16_t>(8, 0));
    ASSERT_EQ(e_.log.history().size(), 1u);
    EXPECT_NE(e_.log.history()[0].find(c.name), std::string::npos) << e_.log.history()[0];
}

// The label becomes the end of the test's name, so it must be unique and made of letters and
// digits. "CutShort" ends just where the fmt chunk's length should follow.
INSTANTIATE_TEST_SUITE_P(Clips, BadClipTest,
                         ::testing::Values(BadClip{"Missing", "missing.wav", nullptr},
                                           BadClip{"NotASound", "text.wav", "not a sound at all"},
                                           BadClip{"CutShort", "cut.wav", "RIFF$xyzWAVEfmt "},
                                           BadClip{"OutsideTheFolder", "../scene.json", nullptr}),
                         [](const auto& info) { return std::string(info.param.label); });

// Every clip of the scene's table is shipped, readable and levelled to the one loudness
// target make-audio gives them all; effects are short, music loops are long.
TEST_F(ClipPlayerTest, EveryClipOfTheTableIsShippedReadableAndLevelled) {
    const auto scene = nlohmann::json::parse(test::ReadFile(CROWDFORGE_TEST_ASSETS "/scene.json"));
    std::vector<std::string> files, music;
    for (const auto& o : scene["objects"])
        for (const auto& c : o.value("components", nlohmann::json::array()))
            if (c["type"] == "AudioManager") {
                for (const auto& clip : c["clips"])
                    files.push_back(clip["file"]);
                for (const char* key : {"musicRun", "musicBattle", "musicPark"})
                    for (const auto& clip : c["clips"])
                        if (clip["name"] == c[key])
                            music.push_back(clip["file"]);
            }
    ASSERT_GE(files.size(), 18u);
    ASSERT_EQ(music.size(), 3u);
    ClipPlayer p(std::make_shared<AssetFolder>(std::vector<std::string>{CROWDFORGE_TEST_ASSETS}),
                 "audio", e_.log);
    for (const std::string& name : files) {
        SCOPED_TRACE(name);
        const auto clip = p.Find(name);
        ASSERT_NE(clip, nullptr);
        const bool loop = std::find(music.begin(), music.end(), name) != music.end();
        EXPECT_GT(clip->samples.size(), ClipPlayer::kRate / 50u);
        if (loop)
            EXPECT_GT(clip->samples.size(), ClipPlayer::kRate * 4u);
        else
            EXPECT_LT(clip->samples.size(), ClipPlayer::kRate * 2u);
        const Loudness level = LoudnessOf(clip->samples);
        EXPECT_NEAR(level.rmsDb, -20, 1.5);
        EXPECT_LT(level.peak, 32767) << "a clip at full scale";
    }
    EXPECT_TRUE(e_.log.history().empty()) << e_.log.history().front();
}

class CountingAudio : public AudioService {
  public:
    void PlayClipAtPoint(const std::string& clip, const Vec3&, float) override {
        clips.push_back(clip);
    }
    std::vector<std::string> clips;
};

TEST_F(ClipPlayerTest, TheDeviceHandsEveryClipOnAndReportsABadOneOnce) {
    // SDL's silent driver: a device that needs no sound card.
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string why;
    auto audio = SdlAudio::Open(
        std::make_shared<AssetFolder>(std::vector<std::string>{CROWDFORGE_TEST_ASSETS}), "audio",
        e_.log, why);
    ::unsetenv("SDL_AUDIODRIVER");
    ASSERT_NE(audio, nullptr) << why;
    auto counting = std::make_unique<CountingAudio>();
    CountingAudio* seen = counting.get();
    audio->Wrap(std::move(counting));
    audio->PlayClipAtPoint("tap.wav", Vec3(0), 2);
    audio->PlayClipAtPoint("nowhere.wav", Vec3(0), 1);
    audio->PlayClipAtPoint("nowhere.wav", Vec3(0), 1);
    audio->SetMuted(true);
    audio->PlayClipAtPoint("tap.wav", Vec3(0), 1);
    EXPECT_EQ(seen->clips,
              (std::vector<std::string>{"tap.wav", "nowhere.wav", "nowhere.wav", "tap.wav"}));
    ASSERT_EQ(e_.log.history().size(), 1u);
    EXPECT_NE(e_.log.history()[0].find("nowhere.wav"), std::string::npos);
    EXPECT_EQ(audio->TakeWrapped().get(), seen);
}

// ---- haptics ----------------------------------------------------------------------------------

class CountingHaptics : public HapticsService {
  public:
    void Play(HapticTypes type) override { played.push_back(type); }
    std::vector<HapticTypes> played;
};

TEST(HapticsTest, TheTypeAloneIsHandedOnAndNoRumbleDeviceIsOpened) {
    SdlHaptics haptics;
    auto counting = std::make_unique<CountingHaptics>();
    CountingHaptics* seen = counting.get();
    haptics.Wrap(std::move(counting));
    const std::vector<HapticTypes> all{HapticTypes::Selection,    HapticTypes::LightImpact,
                                       HapticTypes::MediumImpact, HapticTypes::HeavyImpact,
                                       HapticTypes::Success,      HapticTypes::Failure};
    for (HapticTypes t : all)
        haptics.Play(t);
    // Comparing whole vectors checks order and count too: a type dropped, repeated or swapped for
    // another fails.
    EXPECT_EQ(seen->played, all);
    // No rumble motor or game controller stands in for a haptic type.
    EXPECT_FALSE(SdlHaptics::RumbleSubsystemsRunning());
}

}  // namespace
}  // namespace cf
