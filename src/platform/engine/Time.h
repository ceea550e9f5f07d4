#pragma once
// Frame time as the frame loop publishes it. Game time is real time scaled by timeScale.
#include <cstdint>

namespace kb::engine {

class Time {
public:
    static float deltaTime();         // game seconds of the current frame
    static float unscaledDeltaTime(); // real seconds of the current frame
    static double time();             // game seconds since start
    static double unscaledTime();     // real seconds since start
    static float timeScale();
    static void SetTimeScale(float scale); // negative values are taken as 0
    static uint64_t frameCount();

    // The frame loop's step (tests may call it too).
    static void Advance(float realDelta);
    static void Reset();
};

} // namespace kb::engine
