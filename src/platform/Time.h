#pragma once
#include <cstdint>

namespace cf {

// Frame time and game clock, both scaled by the time scale; display settings for the backend.
class Time {
  public:
    // Static access for game code, through the current engine.
    static float deltaTime();
    static float unscaledDeltaTime();
    static float time();
    static float timeScale();
    static void SetTimeScale(float scale);
    static std::uint64_t frameCount();

    // Step 1 of a frame.
    void Advance(double realFrameTime);

    double clock = 0;
    double frameTime = 0;
    double realFrameTime = 0;
    float scale = 1;
    std::uint64_t frame = 0;
    int targetFrameRate = -1;
    int vSyncCount = 0;
};

}  // namespace cf
