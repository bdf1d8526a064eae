/*
 * Loads WAV clips, mixes the playing ones and feeds the result to an SDL output device. A play
 * request finds its clip on the calling thread, then adds a voice under the device lock; SDL's
 * audio thread pulls samples through Callback into Mix, holding that same lock. The voices and the
 * muted flag are shared between the two threads, while the clip cache is touched by the calling
 * side alone.
 */
#include "platform/sdl/SdlAudio.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/Log.h"

namespace cf {

namespace {

// A WAV file in any format SDL reads, as kRate mono 16-bit samples.
bool LoadWav(const std::string& path, std::vector<std::int16_t>& out, std::string& why) {
    SDL_AudioSpec format;
    Uint8* data = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(path.c_str(), &format, &data, &length)) {
        why = SDL_GetError();
        return false;
    }
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, format.format, format.channels, format.freq, AUDIO_S16SYS, 1,
                          ClipPlayer::kRate) < 0) {
        // The message is copied before another SDL call can replace it.
        why = SDL_GetError();
        SDL_FreeWAV(data);
        return false;
    }
    // SDL converts in place, so the buffer must hold the largest intermediate size, len_mult times
    // the input.
    std::vector<Uint8> buffer(static_cast<size_t>(length) * std::max(cvt.len_mult, 1));
    std::memcpy(buffer.data(), data, length);
    SDL_FreeWAV(data);
    cvt.buf = buffer.data();
    cvt.len = static_cast<int>(length);
    if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) {
        why = SDL_GetError();
        return false;
    }
    // len_cvt is the size after conversion: one second of 44.1 kHz stereo 16-bit goes from 176400
    // bytes to about 44100, or 22050 samples.
    const size_t bytes = cvt.needed ? static_cast<size_t>(cvt.len_cvt) : length;
    out.resize(bytes / sizeof(std::int16_t));
    std::memcpy(out.data(), buffer.data(), out.size() * sizeof(std::int16_t));
    return true;
}

}  // namespace

// ---- clips and the mix ------------------------------------------------------------------

std::shared_ptr<const ClipPlayer::Clip> ClipPlayer::Find(const std::string& name) {
    // A stored null counts as found, so a clip that failed is neither read nor logged again.
    if (const auto it = clips_.find(name); it != clips_.end())
        return it->second;
    // A dot anywhere in the name counts as an extension. "tap" and "tap.wav" reach the same file
    // but are cached separately.
    const bool hasExtension = name.find('.') != std::string::npos;
    const std::string path = folder_ + "/" + name + (hasExtension ? "" : ".wav");
    auto clip = std::make_shared<Clip>();
    std::string why;
    std::shared_ptr<const Clip> found;
    if (name.empty() || name.find("..") != std::string::npos)
        why = "not a clip name";
    else if (LoadWav(path, clip->samples, why))
        found = std::move(clip);
    if (!found)
        log_.Write("sound: cannot play " + (name.empty() ? "(no name)" : name) + ": " + why);
    clips_[name] = found;
    return found;
}

void ClipPlayer::Start(std::shared_ptr<const Clip> clip, float volume) {
    // Find's null result is accepted here, so callers need not check it.
    if (!clip || muted_ || clip->samples.empty())
        return;
    voices_.push_back(Voice{std::move(clip), 0, std::clamp(volume, 0.0f, 1.0f)});
}

void ClipPlayer::SetMuted(bool muted) {
    muted_ = muted;
    // Voices are dropped rather than paused, so unmuting does not resume them.
    if (muted)
        voices_.clear();
}

void ClipPlayer::Mix(std::int16_t* out, int frames) {
    // In blocks on the stack: this runs on the audio thread, which must not allocate.
    constexpr size_t kBlock = 256;
    // Summing in floats leaves room for overlaps: two samples of 30000 make 60000, which is
    // limited to 32767 only on output.
    float sum[kBlock];
    for (size_t done = 0, n = static_cast<size_t>(std::max(frames, 0)); done < n;) {
        const size_t count = std::min(kBlock, n - done);
        std::fill(sum, sum + count, 0.0f);
        for (Voice& v : voices_) {
            const auto& s = v.clip->samples;
            // A voice never moves past its end, so the subtraction cannot wrap; one that ended in
            // an earlier block takes 0 samples.
            const size_t take = std::min(count, s.size() - v.at);
            for (size_t i = 0; i < take; ++i)
                sum[i] += static_cast<float>(s[v.at + i]) * v.volume;
            v.at += take;
        }
        // Loud overlaps clip rather than wrap around.
        for (size_t i = 0; i < count; ++i)
            out[done + i] = static_cast<std::int16_t>(std::clamp(sum[i], -32768.0f, 32767.0f));
        done += count;
    }
    // Removing voices frees no samples of clips from Find, as the cache still holds them.
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                                 [](const Voice& v) { return v.at >= v.clip->samples.size(); }),
                  voices_.end());
}

// ---- the device -------------------------------------------------------------------------

std::unique_ptr<SdlAudio> SdlAudio::Open(const std::string& clipsFolder, Log& log,
                                         std::string& why) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = std::string("SDL audio: ") + SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<SdlAudio> audio(new SdlAudio(clipsFolder, log));
    SDL_AudioSpec want{};
    want.freq = ClipPlayer::kRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;  // about 23 ms: a tap is heard with the touch
    want.callback = &SdlAudio::Callback;
    // The callback keeps this raw pointer; it stays valid when the unique_ptr is moved, since the
    // object itself does not move.
    want.userdata = audio.get();
    // SDL converts to whatever the device takes.
    audio->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (audio->device_ == 0) {
        why = std::string("audio device: ") + SDL_GetError();
        // With device_ at 0 the destructor skips its own shutdown, so the subsystem is released
        // here.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // SDL opens devices paused; callbacks start from here.
    SDL_PauseAudioDevice(audio->device_, 0);
    return audio;
}

SdlAudio::~SdlAudio() {
    if (device_) {
        // Closing ends the callbacks before player_ is destroyed, so Mix cannot run on a dead
        // object.
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void SdlAudio::Callback(void* self, std::uint8_t* stream, int bytes) {
    auto& player = static_cast<SdlAudio*>(self)->player_;
    // In mono one sample is one frame: 1024 bytes ask for 512 frames.
    player.Mix(reinterpret_cast<std::int16_t*>(stream),
               bytes / static_cast<int>(sizeof(std::int16_t)));
}

// The position only reaches the wrapped service; the mix ignores it. Calls must come from one
// thread, because Find changes the cache without the lock.
void SdlAudio::PlayClipAtPoint(const std::string& clip, const Vec3& position, float volume) {
    if (wrapped_)
        wrapped_->PlayClipAtPoint(clip, position, volume);
    // Read outside the device's lock, so the mix never waits for a file.
    auto found = player_.Find(clip);
    SDL_LockAudioDevice(device_);
    player_.Start(std::move(found), volume);
    SDL_UnlockAudioDevice(device_);
}

void SdlAudio::SetMuted(bool muted) {
    // Muting clears the voices, which Mix may be walking on the audio thread.
    SDL_LockAudioDevice(device_);
    player_.SetMuted(muted);
    SDL_UnlockAudioDevice(device_);
}

}  // namespace cf
