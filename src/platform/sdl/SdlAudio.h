#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/AudioService.h"

namespace cf {

class AssetFiles;
class Log;

// One-shot clips and a music loop from a folder of WAV files of the assets, mixed into one 22 kHz
// mono 16-bit stream. Clips are read on first use and kept; one that is missing or unreadable is
// reported once in the log and then stays silent. Volumes are linear gains: above 1 a clip is
// louder than recorded, up to AudioClip::kMaxGain; the sum goes through a limiter whose ceiling is
// under full scale, so loud overlaps are pressed down rather than clipped. Not thread-safe: the
// device holds its lock around Start and Mix.
class ClipPlayer {
  public:
    static constexpr int kRate = 22050;
    // The limiter's ceiling, -1 dB of full scale, and how fast it lets go again.
    static constexpr float kCeiling = 0.891f;
    static constexpr float kReleaseSeconds = 0.08f;
    // A voice that gives way to a newer one fades out over this long, so it ends without a click.
    static constexpr float kStealSeconds = 0.006f;
    // Voices of every clip together; past it the oldest gives way.
    static constexpr int kMaxVoices = 24;
    // The music under a ducking clip, and how fast it goes down and comes back.
    static constexpr float kDuckLevel = 0.35f;
    static constexpr float kDuckDownSeconds = 0.05f;
    static constexpr float kDuckUpSeconds = 0.4f;
    // A new music loop comes in, and the old one goes, over this long.
    static constexpr float kMusicFadeSeconds = 0.5f;

    struct Clip {
        std::vector<std::int16_t> samples;  // at kRate, mono
    };

    // The largest WAV file read: the longest music loop is about 0.4 MiB.
    static constexpr std::size_t kMaxFileBytes = 16u << 20;

    // folder is a path of the assets ("audio"), "" for their root.
    ClipPlayer(std::shared_ptr<const AssetFiles> assets, std::string folder, Log& log);
    ~ClipPlayer();

    // The clip of a name ("tap.wav", or "tap" for tap.wav), loaded and converted on first use;
    // none when it cannot be read. A loop is converted as one that wraps around its end.
    std::shared_ptr<const Clip> Find(const std::string& name, bool loop = false);
    // A WAV file's bytes in any format SDL reads, as kRate mono samples; false with the reason.
    // A file at half of kRate is doubled by Double, as a loop when loop is set.
    static bool Decode(const std::string& wav, std::vector<std::int16_t>& out, std::string& why,
                       bool loop = false);
    // Twice the samples: each kept, with one interpolated after it from its neighbours; those of
    // a loop wrap around its end, a one-shot has silence either side.
    static void Double(const std::vector<std::int16_t>& in, bool loop,
                       std::vector<std::int16_t>& out);
    // Plays a clip from its start over whatever is playing.
    void Start(std::shared_ptr<const Clip> clip, float volume);
    // The same with a pitch (a playback speed), a limit of voices of this clip (0: none) and
    // whether the music ducks under it.
    void Start(std::shared_ptr<const Clip> clip, float volume, float pitch, int voices, bool duck);
    void Play(const std::string& name, float volume) { Start(Find(name), volume); }
    // Loops a clip as the music, fading from the one before; none stops the music.
    void StartMusic(std::shared_ptr<const Clip> clip, float volume);

    // Muted: what plays stops, the music holds, and nothing starts until unmuted.
    void SetMuted(bool muted);
    bool muted() const { return muted_; }

    // Writes the next frames of the mix (silence when nothing plays), dropping ended clips.
    void Mix(std::int16_t* out, int frames);
    // Effects sounding, those giving way included.
    int voices() const { return static_cast<int>(voices_.size()); }
    float musicLevel() const { return duck_; }

  private:
    struct Voice {
        std::shared_ptr<const Clip> clip;
        double at = 0;
        float volume = 1;
        float pitch = 1;
        bool duck = false;
        int fade = -1;  // frames left of giving way; -1 while it plays on
    };
    struct Loop {
        std::shared_ptr<const Clip> clip;
        size_t at = 0;
        float volume = 0;
        float level = 0;  // its fade, 0..1
        bool leaving = false;
    };
    void GiveWay(Voice& v);
    std::shared_ptr<const AssetFiles> assets_;
    std::string folder_;
    Log& log_;
    std::map<std::string, std::shared_ptr<const Clip>> clips_;  // none: could not be read
    std::map<std::string, std::shared_ptr<const Clip>> loops_;  // the same, of music
    std::vector<Voice> voices_;
    std::vector<Loop> music_;
    float limiter_ = 1;
    float duck_ = 1;
    bool muted_ = false;
};

// Sound through SDL's default output device. Every call is also handed on to the service it
// wraps (the recording one), so the trace still shows what was played.
class SdlAudio : public AudioService {
  public:
    // None, with the reason, when SDL has no audio device to open.
    static std::unique_ptr<SdlAudio> Open(std::shared_ptr<const AssetFiles> assets,
                                          const std::string& clipsFolder, Log& log,
                                          std::string& why);
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    void PlayClipAtPoint(const std::string& clip, const Vec3& position, float volume) override;
    void Play(const ClipPlay& play) override;
    void PlayMusic(const std::string& clip, float volume) override;
    void SetMuted(bool muted);
    // The service each call is handed on to, and taking it back.
    void Wrap(std::unique_ptr<AudioService> wrapped) { wrapped_ = std::move(wrapped); }
    std::unique_ptr<AudioService> TakeWrapped() { return std::move(wrapped_); }

  private:
    SdlAudio(std::shared_ptr<const AssetFiles> assets, const std::string& folder, Log& log)
        : player_(std::move(assets), folder, log) {}
    static void Callback(void* self, std::uint8_t* stream, int bytes);

    ClipPlayer player_;
    std::unique_ptr<AudioService> wrapped_;
    std::uint32_t device_ = 0;
};

}  // namespace cf
