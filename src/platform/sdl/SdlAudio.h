#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/AudioService.h"

namespace cf {

class Log;

// One-shot clips from a folder of WAV files, mixed into one 22 kHz mono 16-bit stream. Clips
// are read on first use and kept; one that is missing or unreadable is reported once in the
// log and then stays silent. Not thread-safe: the device holds its lock around Start and Mix.
class ClipPlayer {
  public:
    static constexpr int kRate = 22050;

    struct Clip {
        std::vector<std::int16_t> samples;  // at kRate, mono
    };

    ClipPlayer(std::string folder, Log& log) : folder_(std::move(folder)), log_(log) {}

    // The clip of a name ("tap.wav", or "tap" for tap.wav), loaded and converted on first use;
    // none when it cannot be read.
    std::shared_ptr<const Clip> Find(const std::string& name);
    // Plays a clip from its start over whatever is playing; volume is clamped to 0..1.
    void Start(std::shared_ptr<const Clip> clip, float volume);
    void Play(const std::string& name, float volume) { Start(Find(name), volume); }

    // Muted: what plays stops and nothing starts until unmuted.
    void SetMuted(bool muted);
    bool muted() const { return muted_; }

    // Writes the next frames of the mix (silence when nothing plays), dropping ended clips.
    void Mix(std::int16_t* out, int frames);
    int voices() const { return static_cast<int>(voices_.size()); }

  private:
    struct Voice {
        std::shared_ptr<const Clip> clip;
        size_t at = 0;
        float volume = 1;
    };
    std::string folder_;
    Log& log_;
    std::map<std::string, std::shared_ptr<const Clip>> clips_;  // none: could not be read
    std::vector<Voice> voices_;
    bool muted_ = false;
};

// Sound through SDL's default output device. Every call is also handed on to the service it
// wraps (the recording one), so the trace still shows what was played.
class SdlAudio : public AudioService {
  public:
    // None, with the reason, when SDL has no audio device to open.
    static std::unique_ptr<SdlAudio> Open(const std::string& clipsFolder, Log& log,
                                          std::string& why);
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    void PlayClipAtPoint(const std::string& clip, const Vec3& position, float volume) override;
    void SetMuted(bool muted);
    // The service each call is handed on to, and taking it back.
    void Wrap(std::unique_ptr<AudioService> wrapped) { wrapped_ = std::move(wrapped); }
    std::unique_ptr<AudioService> TakeWrapped() { return std::move(wrapped_); }

  private:
    SdlAudio(const std::string& folder, Log& log) : player_(folder, log) {}
    static void Callback(void* self, std::uint8_t* stream, int bytes);

    ClipPlayer player_;
    std::unique_ptr<AudioService> wrapped_;
    std::uint32_t device_ = 0;
};

}  // namespace cf
