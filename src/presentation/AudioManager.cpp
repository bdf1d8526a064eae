#include "presentation/AudioManager.h"

#include "persistence/GameData.h"
#include "platform/Audio.h"
#include "platform/ClockRandom.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"

namespace cf {

AudioManager::AudioManager() {
    RegisterMethod("Tap", [this] { Tap(); });
    RegisterMethod("GameOver", [this] { GameOver(); });
    RegisterMethod("Fireworks", [this] { Fireworks(); });
    RegisterMethod("LevelPassed", [this] { LevelPassed(); });
}

void AudioManager::Awake() {
    if (AudioListener* l = Engine::Current().scene.FindFirst<AudioListener>())
        audioListinerTransfrom = &l->gameObject();
}

void AudioManager::Play(const std::string& clip, float volume) {
    GameData* data = GameData::Instance();
    if (!data || !data->Sound())
        return;
    const Vec3 at =
        audioListinerTransfrom ? audioListinerTransfrom->transform().position() : Vec3(0);
    Engine::Current().services.audio->PlayClipAtPoint(clip, at, volume);
}

void AudioManager::Tap() {
    Play(tap, 2);
}
void AudioManager::GameOver() {
    Play(gameOver, 2);
}
void AudioManager::LevelPassed() {
    Play(levelPassed, 1.2f);
}

void AudioManager::Fireworks() {
    // An empty list has nothing to play; the data is expected to hold at least one clip.
    if (fireworks.empty())
        return;
    // A generator of its own: a sound bound in the data must not shift the game's shared random
    // draws, or binding it would change how a seeded level plays.
    ClockRandom pick;
    Play(fireworks[static_cast<size_t>(pick.Next(static_cast<int>(fireworks.size())))], 1.5f);
}

void AudioManager::Describe(Fields<AudioManager>& f) {
    f.Field("fireworks", &AudioManager::fireworks, "Firework clips; one is picked at random.")
        .Field("tap", &AudioManager::tap, "Tap clip.")
        .Field("gameOver", &AudioManager::gameOver, "Clip of a lost level.")
        .Field("levelPassed", &AudioManager::levelPassed, "Clip of a passed level.")
        .State("audioListinerTransfrom", &AudioManager::audioListinerTransfrom,
               "The scene's audio listener, found on creation.");
}

}  // namespace cf
