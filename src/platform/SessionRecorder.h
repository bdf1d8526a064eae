#pragma once
#include <cstdint>
#include <string>

#include "platform/StateDigest.h"

namespace cf {

class Engine;

// Writes a session down as a headless script that replays it (docs/headless-script.md): a
// head with the seed, the screen, a digest of the assets and the data folder's files as they
// were at the start, then everything the game was told (through Input's journal) between the
// frames it ran, each frame's length, and every kCheckEvery frames the game's state digest
// (StateDigest::Spread: its work spread over the frames between, as the window always
// records and no frame may stutter for it). The start must be a state a replay can rebuild, and the
// one the engine can rebuild exactly is a boot from the data files: so a recording runs from Begin,
// which comes before the game boots, to the end. It is kept in memory, where the window's "save the
// session" key finds it; past kMaxBytes it stops growing and says so.
class SessionRecorder {
  public:
    static constexpr std::uint64_t kCheckEvery = 30;
    static constexpr std::size_t kMaxBytes = 32u << 20;

    // Before the boot. The engine must run with this seed (Engine::SetDeterministic).
    void Begin(Engine& engine, std::uint32_t seed);
    // Stops hearing the engine's input; what was recorded stays.
    void End();
    bool recording() const { return engine_ != nullptr; }
    bool full() const { return full_; }

    // Around each frame the engine runs, with the frame's length.
    void BeforeFrame(double seconds);
    void AfterFrame();

    // The recording so far, a script ending at the last frame run.
    std::string Text() const;
    bool Save(const std::string& path, std::string& error) const;

    static std::string EncodeBase64(const std::string& bytes);
    // False on a character that is not base64.
    static bool DecodeBase64(const std::string& text, std::string& bytes);

  private:
    void Line(const std::string& line);
    void FlushFrames();

    Engine* engine_ = nullptr;
    StateDigest::Spread digest_{kCheckEvery};
    std::string head_, body_;
    double runSeconds_ = 0;
    std::uint64_t runFrames_ = 0;
    int width_ = 0, height_ = 0;
    bool full_ = false;
};

}  // namespace cf
