/*
 * Turns named WAV assets into sound on SDL's output device. A play request first goes to the
 * wrapped service, then Find loads or recalls the decoded clip, and Start or StartMusic adds it to
 * the list of voices or loops. SDL's audio thread pulls blocks through Callback into Mix, which
 * advances those lists, ducks the music, limits the sum and drops what has ended. The two threads
 * share the voices, loops and mute flag, so the calling side changes them under the device lock.
 * The clip caches are used outside that lock, so the play calls must come from one thread.
 */
#include "platform/sdl/SdlAudio.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "platform/AssetFiles.h"
#include "platform/AudioClip.h"
#include "platform/Log.h"

namespace cf {

// ---- clips and the mix ------------------------------------------------------------------

ClipPlayer::ClipPlayer(std::shared_ptr<const AssetFiles> assets, std::string folder, Log& log)
    : assets_(std::move(assets)), folder_(std::move(folder)), log_(log) {}

ClipPlayer::~ClipPlayer() = default;

namespace {

// The interpolator that doubles a half-rate clip: a Blackman-windowed sinc, kHalfTaps a side.
constexpr int kHalfTaps = 32;

// Built once, on first use. Tap k weighs the two samples k + 0.5 steps from the gap being filled,
// one on each side, so half of the symmetrical filter is enough.
const std::array<float, kHalfTaps>& HalfBand() {
    static const std::array<float, kHalfTaps> taps = [] {
        constexpr double pi = 3.14159265358979323846;
        std::array<double, kHalfTaps> h{};
        double sum = 0;
        for (int k = 0; k < kHalfTaps; ++k) {
            const double t = k + 0.5;
            const double window =
                0.42 + 0.5 * std::cos(pi * t / kHalfTaps) + 0.08 * std::cos(2 * pi * t / kHalfTaps);
            h[static_cast<size_t>(k)] = std::sin(pi * t) / (pi * t) * window;
            // Each tap is used on both sides, hence the 2. Dividing by this sum makes all 64
            // weights add up to 1, so a constant input keeps its level.
            sum += 2 * h[static_cast<size_t>(k)];
        }
        std::array<float, kHalfTaps> out{};
        for (size_t k = 0; k < out.size(); ++k)
            out[k] = static_cast<float>(h[k] / sum);
        return out;
    }();
    return taps;
}

}  // namespace

// in and out must be different vectors: out is overwritten before in is read.
void ClipPlayer::Double(const std::vector<std::int16_t>& in, bool loop,
                        std::vector<std::int16_t>& out) {
    out.assign(in.size() * 2, 0);
    if (in.empty())
        return;
    const auto& h = HalfBand();
    const auto n = static_cast<std::ptrdiff_t>(in.size());
    // Around a loop's ends its other end; around a one-shot's, silence.
    auto at = [&](std::ptrdiff_t j) -> float {
        if (j >= 0 && j < n)
            return in[static_cast<size_t>(j)];
        if (!loop)
            return 0;
        // The second % n brings negative positions into range: with n = 3, j = -1 gives (-1 + 3) %
        // 3 = 2, the last sample. Loops shorter than the filter wrap several times.
        return in[static_cast<size_t>(((j % n) + n) % n)];
    };
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        out[static_cast<size_t>(2 * i)] = in[static_cast<size_t>(i)];
        float v = 0;
        // Away from the ends, the reads from i - 31 to i + 32 all lie inside the clip, so the
        // bounds checks of at can be skipped. Both branches compute the same sum.
        if (i >= kHalfTaps - 1 && i + kHalfTaps < n) {
            const std::int16_t* p = in.data() + i;
            for (int k = 0; k < kHalfTaps; ++k)
                v += h[static_cast<size_t>(k)] * (static_cast<float>(p[-k]) + p[k + 1]);
        } else {
            for (int k = 0; k < kHalfTaps; ++k)
                v += h[static_cast<size_t>(k)] * (at(i - k) + at(i + 1 + k));
        }
        // The filter has negative taps and can overshoot its input near full scale; without the
        // clamp the cast would wrap a loud peak to the opposite sign.
        out[static_cast<size_t>(2 * i + 1)] =
            static_cast<std::int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
    }
}

bool ClipPlayer::Decode(const std::string& wav, std::vector<std::int16_t>& out, std::string& why,
                        bool loop) {
    out.clear();
    SDL_AudioSpec format;
    Uint8* data = nullptr;
    Uint32 length = 0;
    // Compressed clips end on a whole block; their fact chunk says where the sound ends.
    SDL_SetHint(SDL_HINT_WAVE_FACT_CHUNK, "truncate");
    SDL_RWops* file = SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size()));
    // The 1 makes SDL close the stream, on failure too. From here data belongs to this function
    // until SDL_FreeWAV.
    if (!file || !SDL_LoadWAV_RW(file, 1, &format, &data, &length)) {
        why = SDL_GetError();
        return false;
    }
    // A clip at half the mix's rate (the music) is doubled here rather than by SDL, whose
    // resampler knows nothing of loops.
    const bool half = format.freq * 2 == kRate;
    SDL_AudioCVT cvt;
    // A half-rate clip (11025 Hz) keeps its rate here, so SDL changes just its sample format and
    // channels; Double then brings it to kRate.
    if (SDL_BuildAudioCVT(&cvt, format.format, format.channels, format.freq, AUDIO_S16SYS, 1,
                          half ? format.freq : kRate) < 0) {
        why = SDL_GetError();
        SDL_FreeWAV(data);
        return false;
    }
    // SDL converts in place and may need len_mult times the input's size on the way, so the buffer
    // is made that large beforehand.
    std::vector<Uint8> buffer(static_cast<size_t>(length) * std::max(cvt.len_mult, 1));
    std::memcpy(buffer.data(), data, length);
    SDL_FreeWAV(data);
    cvt.buf = buffer.data();
    cvt.len = static_cast<int>(length);
    if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) {
        why = SDL_GetError();
        return false;
    }
    // len_cvt is filled in by the conversion, so without one the input length counts. The division
    // below drops an odd last byte.
    const size_t bytes = cvt.needed ? static_cast<size_t>(cvt.len_cvt) : length;
    out.resize(bytes / sizeof(std::int16_t));
    std::memcpy(out.data(), buffer.data(), out.size() * sizeof(std::int16_t));
    if (half) {
        std::vector<std::int16_t> atHalf = std::move(out);
        Double(atHalf, loop, out);
    }
    return true;
}

std::shared_ptr<const ClipPlayer::Clip> ClipPlayer::Find(const std::string& name, bool loop) {
    // Separate caches, because a doubled clip has different samples near its ends when it wraps.
    // The same name may thus be read once for each use.
    auto& clips = loop ? loops_ : clips_;
    if (const auto it = clips.find(name); it != clips.end())
        return it->second;
    const bool hasExtension = name.find('.') != std::string::npos;
    const std::string path =
        (folder_.empty() ? "" : folder_ + "/") + name + (hasExtension ? "" : ".wav");
    auto clip = std::make_shared<Clip>();
    std::string why;
    std::shared_ptr<const Clip> found;
    if (name.empty() || name.find("..") != std::string::npos)
        why = "not a clip name";
    else if (std::string wav;
             assets_->Read(path, kMaxFileBytes, wav, why) && Decode(wav, clip->samples, why, loop))
        found = std::move(clip);
    if (!found)
        log_.Write("sound: cannot play " + (name.empty() ? "(no name)" : name) + ": " + why);
    // Failures are stored as well, as null: later calls return at the lookup above, with no second
    // read or log line.
    clips[name] = found;
    return found;
}

void ClipPlayer::Start(std::shared_ptr<const Clip> clip, float volume) {
    Start(std::move(clip), volume, 1, 0, false);
}

void ClipPlayer::GiveWay(Voice& v) {
    // A voice already fading keeps its count, so repeated calls can't prolong it. The count is
    // 0.006 * 22050 = 132 frames, and at least 1 because 0 means finished.
    if (v.fade < 0)
        v.fade = std::max(1, static_cast<int>(kStealSeconds * kRate));
}

void ClipPlayer::Start(std::shared_ptr<const Clip> clip, float volume, float pitch, int voices,
                       bool duck) {
    if (!clip || muted_ || clip->samples.empty())
        return;
    // The oldest plays of this clip give way to the new one: a burst of coins stays a few
    // voices, not a wall of noise.
    if (voices > 0) {
        int playing = 0;
        // Runs from newest to oldest. With voices = 3 and three plays sounding, the third one
        // counted, the oldest, gives way; two remain and the new one makes three. Fading voices
        // aren't counted.
        for (auto it = voices_.rbegin(); it != voices_.rend(); ++it)
            if (it->clip == clip && it->fade < 0 && ++playing >= voices)
                GiveWay(*it);
    }
    // The same for all clips together, after the limit above so that voices it released no longer
    // count. voices_ can briefly hold more than kMaxVoices while some fade.
    int playing = 0;
    for (auto it = voices_.rbegin(); it != voices_.rend(); ++it)
        if (it->fade < 0 && ++playing >= kMaxVoices)
            GiveWay(*it);
    Voice v;
    v.clip = std::move(clip);
    // Not a number (bad data) is silence, not noise.
    v.volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, AudioClip::kMaxGain) : 0.0f;
    v.pitch = std::isfinite(pitch) ? std::clamp(pitch, 0.25f, 4.0f) : 1.0f;
    v.duck = duck;
    voices_.push_back(std::move(v));
}

void ClipPlayer::StartMusic(std::shared_ptr<const Clip> clip, float volume) {
    // Old loops stay in the list until Mix has faded them out, so several may overlap. Starting
    // the clip that already plays also begins it anew.
    for (Loop& m : music_)
        m.leaving = true;
    // Empty clips must stay out of music_: Mix takes the position modulo the clip's size.
    if (!clip || clip->samples.empty())
        return;
    Loop m;
    m.clip = std::move(clip);
    m.volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, AudioClip::kMaxGain) : 0.0f;
    music_.push_back(std::move(m));
}

void ClipPlayer::SetMuted(bool muted) {
    muted_ = muted;
    if (muted)
        voices_.clear();
}

void ClipPlayer::Mix(std::int16_t* out, int frames) {
    const float release = 1.0f / (kReleaseSeconds * kRate);
    const float duckDown = 1.0f / (kDuckDownSeconds * kRate);
    const float duckUp = 1.0f / (kDuckUpSeconds * kRate);
    const float musicStep = 1.0f / (kMusicFadeSeconds * kRate);
    for (int i = 0; i < std::max(frames, 0); ++i) {
        // Skipping the whole frame freezes loop positions, fades, ducking and the limiter, so
        // music resumes where it stopped.
        if (muted_) {
            out[i] = 0;
            continue;
        }
        float sum = 0;
        bool ducking = false;
        for (Voice& v : voices_) {
            const auto& s = v.clip->samples;
            const auto at = static_cast<size_t>(v.at);
            if (at >= s.size() || v.fade == 0)
                continue;
            // Linear between neighbours: enough for the small pitch changes the game makes.
            const float frac = static_cast<float>(v.at - static_cast<double>(at));
            // The last sample slides towards silence, as there is no neighbour after it.
            const float next = at + 1 < s.size() ? s[at + 1] : 0.0f;
            float value = s[at] + (next - s[at]) * frac;
            if (v.fade > 0) {
                value *= static_cast<float>(v.fade) / (kStealSeconds * kRate);
                --v.fade;
            }
            sum += value * v.volume;
            v.at += v.pitch;
            // A voice giving way no longer holds the music down.
            ducking = ducking || (v.duck && v.fade < 0);
        }
        // The steps are sized for a full 0 to 1 swing, so going from 1 to 0.35 takes 0.65 of the
        // named time: about 33 ms down and 260 ms back up.
        duck_ = ducking ? std::max(kDuckLevel, duck_ - duckDown) : std::min(1.0f, duck_ + duckUp);
        for (Loop& m : music_) {
            m.level = m.leaving ? std::max(0.0f, m.level - musicStep)
                                : std::min(1.0f, m.level + musicStep);
            sum += m.clip->samples[m.at] * m.volume * m.level * duck_;
            m.at = (m.at + 1) % m.clip->samples.size();
        }
        // The limiter: down at once to the ceiling, back up slowly, so the sum never clips.
        const float x = sum / 32768.0f;
        limiter_ = std::min(1.0f, limiter_ + release);
        // For x = 1.782 the gain drops to 0.891 / 1.782 = 0.5 and the output is 0.891 of full
        // scale. It then needs 0.04 s to climb back to 1. The gain carries over between calls, so
        // block borders leave no step.
        if (std::fabs(x) * limiter_ > kCeiling)
            limiter_ = kCeiling / std::fabs(x);
        out[i] = static_cast<std::int16_t>(std::lround(x * limiter_ * 32767.0f));
    }
    // Done after the frame loop, so the lists don't change while being walked. A loop just started
    // also has level 0, which is why leaving is tested too.
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                                 [](const Voice& v) {
                                     return v.fade == 0 ||
                                            static_cast<size_t>(v.at) >= v.clip->samples.size();
                                 }),
                  voices_.end());
    music_.erase(std::remove_if(music_.begin(), music_.end(),
                                [](const Loop& m) { return m.leaving && m.level <= 0; }),
                 music_.end());
}

// ---- the device -------------------------------------------------------------------------

std::unique_ptr<SdlAudio> SdlAudio::Open(std::shared_ptr<const AssetFiles> assets,
                                         const std::string& clipsFolder, Log& log,
                                         std::string& why) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = std::string("SDL audio: ") + SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<SdlAudio> audio(new SdlAudio(std::move(assets), clipsFolder, log));
    SDL_AudioSpec want{};
    want.freq = ClipPlayer::kRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;  // about 23 ms: a tap is heard with the touch
    want.callback = &SdlAudio::Callback;
    // SDL keeps this raw pointer for its callback, so the object must stay at its address until
    // the device is closed.
    want.userdata = audio.get();
    // SDL converts to whatever the device takes.
    audio->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (audio->device_ == 0) {
        why = std::string("audio device: ") + SDL_GetError();
        // Balances the init above. device_ is still 0, so the destructor won't quit the subsystem
        // a second time.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // SDL opens devices paused; the callback starts with this call.
    SDL_PauseAudioDevice(audio->device_, 0);
    return audio;
}

SdlAudio::~SdlAudio() {
    if (device_) {
        // Closing comes before player_ is destroyed, so no callback can reach a dead mixer.
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void SdlAudio::Callback(void* self, std::uint8_t* stream, int bytes) {
    auto& player = static_cast<SdlAudio*>(self)->player_;
    player.Mix(reinterpret_cast<std::int16_t*>(stream),
               bytes / static_cast<int>(sizeof(std::int16_t)));
}

// The position matters to the wrapped service alone; the mix is mono and ignores it.
void SdlAudio::PlayClipAtPoint(const std::string& clip, const Vec3& position, float volume) {
    if (wrapped_)
        wrapped_->PlayClipAtPoint(clip, position, volume);
    // Read outside the device's lock, so the mix never waits for a file.
    auto found = player_.Find(clip);
    SDL_LockAudioDevice(device_);
    player_.Start(std::move(found), volume);
    SDL_UnlockAudioDevice(device_);
}

void SdlAudio::Play(const ClipPlay& play) {
    if (wrapped_)
        wrapped_->Play(play);
    auto found = player_.Find(play.clip);
    SDL_LockAudioDevice(device_);
    // Start clamps the product of volume and gain, not each factor.
    player_.Start(std::move(found), play.volume * play.gain, play.pitch, play.voices, play.duck);
    SDL_UnlockAudioDevice(device_);
}

void SdlAudio::PlayMusic(const std::string& clip, float volume) {
    if (wrapped_)
        wrapped_->PlayMusic(clip, volume);
    // An empty name skips Find, which would log it as a failure. Either way a null clip makes
    // StartMusic fade out what plays.
    auto found = clip.empty() ? nullptr : player_.Find(clip, true);
    SDL_LockAudioDevice(device_);
    player_.StartMusic(std::move(found), volume);
    SDL_UnlockAudioDevice(device_);
}

void SdlAudio::SetMuted(bool muted) {
    // Muting clears the voices, which Mix may be walking on SDL's thread.
    SDL_LockAudioDevice(device_);
    player_.SetMuted(muted);
    SDL_UnlockAudioDevice(device_);
}

}  // namespace cf
