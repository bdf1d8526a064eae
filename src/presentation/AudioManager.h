#pragma once
#include <string>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/GameObject.h"
#include "platform/Ref.h"

namespace cf {

template <class T>
class Fields;

// One-shot sound effects at the listener, played only while the profile's sound is on.
class AudioManager : public Behaviour {
  public:
    std::vector<std::string> fireworks;
    std::string tap;
    std::string gameOver;
    std::string levelPassed;
    Ref<GameObject> audioListinerTransfrom;

    void Awake() override;
    void Tap();
    void GameOver();
    void Fireworks();
    void LevelPassed();

    AudioManager();
    static void Describe(Fields<AudioManager>& f);

  private:
    void Play(const std::string& clip, float volume);
};

}  // namespace cf
