#pragma once
#include <string>

#include "platform/Component.h"

namespace cf {

template <class T>
class Fields;

// Marks where the game hears from.
class AudioListener : public Component {
  public:
    static void Describe(Fields<AudioListener>& f);
};

// An audio source; only its mute flag matters to the game.
class AudioSource : public Component {
  public:
    std::string clip;
    bool mute = false;
    static void Describe(Fields<AudioSource>& f);
};

}  // namespace cf
