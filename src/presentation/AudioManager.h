#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/AudioClip.h"
#include "platform/Behaviour.h"
#include "platform/GameObject.h"
#include "platform/Ref.h"

namespace cf {

template <class T>
class Fields;

// Sound effects at the listener and the music of the phase being played, only while the
// profile's sound is on (the music also needs its own switch). Every sound is a clip of the
// table in `clips`, played by its name with the gain, pitch range and voice limit the table
// gives it; the moments of the game name their clip, so a new clip or a retuned one is data.
class AudioManager : public Behaviour {
  public:
    std::vector<std::string> fireworks;
    std::string tap;
    std::string gameOver;
    std::string levelPassed;
    std::vector<AudioClip> clips;
    std::string musicRun;
    std::string musicBattle;
    std::string musicPark;
    float musicVolume = 0.5f;
    Ref<GameObject> audioListinerTransfrom;

    // The moments the game's code names; each plays the clip of that name, if the table has it.
    static inline const std::string Coin = "coin";
    static inline const std::string Recruit = "recruit";
    static inline const std::string TrapKill = "trap_kill";
    static inline const std::string WallBreak = "wall_break";
    static inline const std::string Merge = "merge";
    static inline const std::string MergeMiss = "merge_miss";
    static inline const std::string Hit = "hit";
    static inline const std::string ArrowShot = "arrow";
    static inline const std::string Death = "death";
    static inline const std::string Victory = "victory";
    static inline const std::string PayTick = "pay_tick";
    static inline const std::string StationBought = "station_bought";
    static inline const std::string Payout = "payout";
    static inline const std::string Cheer = "cheer";
    static const std::vector<std::string>& Moments();

    // A moment of the game: the scene's AudioManager plays its clip.
    static void Moment(const std::string& clipName);
    // The music switch, a preference of its own beside the profile's switches: on until the
    // player turns it off.
    static bool MusicOn();
    static void MusicOn(bool on);

    void Awake() override;
    void Update() override;
    void Tap();
    void GameOver();
    void Fireworks();
    void LevelPassed();
    // Plays a clip of the table by name; false when the table has none of that name.
    bool Play(const std::string& clipName, float volume = 1);
    const AudioClip* FindClip(const std::string& clipName) const;
    // The music playing now ("" for none), by clip name.
    const std::string& music() const { return music_; }

    AudioManager();
    static void Describe(Fields<AudioManager>& f);

  private:
    struct Streak {
        float last = -1e9f;
        int step = 0;
    };
    float PitchOf(const AudioClip& clip);
    void SetMusic(const std::string& clipName);

    std::map<std::string, std::uint64_t> plays_;  // per clip, for its own pitch draws
    std::map<std::string, Streak> streaks_;
    std::map<std::string, bool> reported_;  // names already logged as missing
    std::string music_;
};

}  // namespace cf
