#include "presentation/AudioManager.h"

#include <algorithm>
#include <cmath>

#include "core/GameManager.h"
#include "persistence/GameData.h"
#include "persistence/SettingsUtils.h"
#include "platform/Audio.h"
#include "platform/ClockRandom.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/Instance.h"
#include "platform/Time.h"
#include "presentation/WorldFeel.h"

namespace cf {

namespace {

const char* const kMusicKey = "music";

// A generator of the clip's own, keyed by its name and how often it has played: a sound never
// draws from the game's random numbers, so turning sound on or off cannot change a seeded game.
double Draw(const std::string& name, std::uint64_t count) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char ch : name)
        h = (h ^ ch) * 1099511628211ull;
    std::uint64_t z = h + (count + 1) * 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<double>(z >> 11) / static_cast<double>(1ull << 53);
}

bool SoundOn() {
    const GameData* data = GameData::Instance();
    return data && data->Sound();
}

}  // namespace

AudioManager::AudioManager() {
    RegisterMethod("Tap", [this] { Tap(); });
    RegisterMethod("GameOver", [this] { GameOver(); });
    RegisterMethod("Fireworks", [this] { Fireworks(); });
    RegisterMethod("LevelPassed", [this] { LevelPassed(); });
    RegisterMethod("Play", [this](const std::string& name) { return Play(name); });
}

const std::vector<std::string>& AudioManager::Moments() {
    static const std::vector<std::string> all{
        Coin,      Recruit, TrapKill, WallBreak, Merge,         MergeMiss, Hit,
        ArrowShot, Death,   Victory,  PayTick,   StationBought, Payout,    Cheer};
    return all;
}

void AudioManager::Moment(const std::string& clipName) {
    if (AudioManager* audio = Instance<AudioManager>::Get())
        audio->Play(clipName);
}

bool AudioManager::MusicOn() {
    return !Engine::HasCurrent() || Engine::Current().prefs.GetInt(kMusicKey, 1) != 0;
}

void AudioManager::MusicOn(bool on) {
    SettingsUtils::SaveToPref(kMusicKey, on ? 1 : 0);
}

void AudioManager::Awake() {
    if (AudioListener* l = Engine::Current().scene.FindFirst<AudioListener>())
        audioListinerTransfrom = &l->gameObject();
}

void AudioManager::Update() {
    // The music follows the phase; between phases (the battle, the start screen) the last
    // one plays on. A lost level has stopped it, and the next start picks it up again.
    std::string want = music_;
    if (const GameManager* gm = GameManager::Instance()) {
        if (gm->isRunnerPart)
            want = musicRun;
        else if (gm->isMergePart)
            want = musicBattle;
        else if (gm->isIdlePart)
            want = musicPark;
    }
    if (!SoundOn() || !MusicOn())
        want.clear();
    SetMusic(want);
}

void AudioManager::SetMusic(const std::string& clipName) {
    if (clipName == music_)
        return;
    music_ = clipName;
    const AudioClip* clip = FindClip(clipName);
    if (AudioService* audio = Engine::Current().services.audio.get())
        audio->PlayMusic(clip ? clip->file : "", clip ? musicVolume * clip->gain : 0);
}

const AudioClip* AudioManager::FindClip(const std::string& clipName) const {
    for (const AudioClip& c : clips)
        if (c.name == clipName)
            return &c;
    return nullptr;
}

float AudioManager::PitchOf(const AudioClip& clip) {
    const std::uint64_t n = plays_[clip.name]++;
    double pitch = clip.pitchMin + (clip.pitchMax - clip.pitchMin) * Draw(clip.name, n);
    if (clip.streakSteps > 0 && clip.streakStep != 0) {
        // Each play soon after the last climbs a step, so a run of coins rises.
        Streak& s = streaks_[clip.name];
        const float now = Time::time();
        s.step = now - s.last <= clip.streakSeconds ? std::min(s.step + 1, clip.streakSteps) : 0;
        s.last = now;
        pitch *= std::pow(2.0, s.step * clip.streakStep / 12.0);
    }
    return static_cast<float>(pitch);
}

bool AudioManager::Play(const std::string& clipName, float volume) {
    const AudioClip* clip = FindClip(clipName);
    if (!clip) {
        // Said once: the data lacks it, and saying it every coin would bury the log.
        if (!reported_[clipName]) {
            reported_[clipName] = true;
            Engine::Current().log.Write("sound: the clip table has no \"" + clipName + "\"");
        }
        return false;
    }
    if (!SoundOn())
        return true;
    ClipPlay play;
    play.name = clip->name;
    play.clip = clip->file;
    play.position =
        audioListinerTransfrom ? audioListinerTransfrom->transform().position() : Vec3(0);
    play.volume = volume;
    play.gain = clip->gain;
    play.pitch = PitchOf(*clip);
    play.voices = clip->voices;
    play.duck = clip->duck;
    if (AudioService* audio = Engine::Current().services.audio.get())
        audio->Play(play);
    return true;
}

void AudioManager::Tap() {
    Play(tap, 2);
}
void AudioManager::GameOver() {
    Play(gameOver, 2);
    // The lost level's phrase is heard alone.
    SetMusic("");
}
void AudioManager::LevelPassed() {
    Play(levelPassed, 1.2f);
}

void AudioManager::Fireworks() {
    // What the sky shows goes with the sound, whether the sound is on or not.
    WorldFeel::Fireworks();
    // An empty list has nothing to play; the data is expected to hold at least one clip.
    if (fireworks.empty())
        return;
    // A generator of its own: a sound bound in the data must not shift the game's shared random
    // draws, or binding it would change how a seeded level plays.
    ClockRandom pick;
    Play(fireworks[static_cast<size_t>(pick.Next(static_cast<int>(fireworks.size())))], 1.5f);
}

void AudioManager::Describe(Fields<AudioManager>& f) {
    f.Field("fireworks", &AudioManager::fireworks,
            "Firework clips (names in clips); one is picked at random.")
        .Field("tap", &AudioManager::tap, "Tap clip (a name in clips).")
        .Field("gameOver", &AudioManager::gameOver, "Clip of a lost level (a name in clips).")
        .Field("levelPassed", &AudioManager::levelPassed,
               "Clip of a passed level (a name in clips).")
        .Field("clips", &AudioManager::clips,
               "Every clip the game plays, by name: {name, file, gain, pitch: [low, high], "
               "voices, streak: {step, seconds, steps}, duck}.")
        .Field("musicRun", &AudioManager::musicRun, "Music loop of the runner (a name in clips).")
        .Field("musicBattle", &AudioManager::musicBattle,
               "Music loop of the merge board and the battle (a name in clips).")
        .Field("musicPark", &AudioManager::musicPark, "Music loop of the park (a name in clips).")
        .Field("musicVolume", &AudioManager::musicVolume,
               "Volume of the music under the effects, times its clip's gain.")
        .State("audioListinerTransfrom", &AudioManager::audioListinerTransfrom,
               "The scene's audio listener, found on creation.");
}

}  // namespace cf
