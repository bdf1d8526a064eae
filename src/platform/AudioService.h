#pragma once
#include <string>

#include "platform/Types.h"

namespace cf {

// One play of a clip as the game asks for it: which file, how loud (volume times gain, both
// linear: above 1 is louder than recorded), at what pitch (a speed: 2 is an octave up and half as
// long), how many plays of the same clip may sound at once, and whether the music gives way to it.
struct ClipPlay {
    std::string name;  // the clip's name in the game's table
    std::string clip;  // its file under assets/audio/
    Vec3 position{0};
    float volume = 1;  // as the caller asks
    float gain = 1;    // the clip's own, from the table
    float pitch = 1;
    int voices = 0;  // 0: no limit of its own
    bool duck = false;
};

// One-shot clips at a point and one music loop; clips are files under assets/audio/.
class AudioService {
  public:
    virtual ~AudioService() = default;
    virtual void PlayClipAtPoint(const std::string& clip, const Vec3& position, float volume) = 0;
    // A play with the clip's own settings; a service that knows none of them plays it plainly.
    virtual void Play(const ClipPlay& play) {
        PlayClipAtPoint(play.clip, play.position, play.volume * play.gain);
    }
    // Loops a clip as the music from now on, in place of the one before; "" for none.
    virtual void PlayMusic(const std::string& clip, float volume) {
        (void)clip;
        (void)volume;
    }
};

}  // namespace cf
