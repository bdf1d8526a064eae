#pragma once
#include <string>

#include "platform/FieldCodec.h"

namespace cf {

// One sound the game may play by name, as the data states it:
//
//   {"name": "coin", "file": "coin.wav", "gain": 0.8, "pitch": [0.98, 1.02], "voices": 3,
//    "streak": {"step": 1, "seconds": 0.35, "steps": 7}, "duck": false}
//
// gain multiplies the volume the caller asks for; pitch is the range a play's pitch is drawn
// from (1: as recorded); voices is how many plays of the clip may sound at once (the oldest
// fades out for a new one); a streak raises the pitch a step (in semitones) for each play
// that follows the last within its seconds, up to its steps; a ducking clip lowers the music
// while it sounds.
struct AudioClip {
    std::string name;
    std::string file;
    float gain = 1;
    float pitchMin = 1;
    float pitchMax = 1;
    int voices = 4;
    float streakStep = 0;
    float streakSeconds = 0;
    int streakSteps = 0;
    bool duck = false;
    bool operator==(const AudioClip&) const = default;

    // The highest a clip may be asked to sound over its recording, and the most voices.
    static constexpr float kMaxGain = 4;
    static constexpr int kMaxVoices = 16;
};

template <>
struct Codec<AudioClip> {
    static std::string Name() { return "clip {name, file, gain, pitch, voices, streak, duck}"; }
    static void Check(const Json& j, ValidateContext& c);
    static void Read(const Json& j, AudioClip& m, SpawnContext&, const std::string&);
    static Json Write(const AudioClip& m);
};

}  // namespace cf
