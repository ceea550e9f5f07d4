/*
 * Keeps one process-wide time record that Advance moves on once per call and the getters read, so
 * a new scale shows in the game delta from the next Advance.
 */
#include "platform/engine/Time.h"

#include <algorithm>

namespace kb::engine {

namespace {
struct TimeState {
    float delta = 0, unscaledDelta = 0, scale = 1;
    double time = 0, unscaledTime = 0;
    uint64_t frames = 0;
};
TimeState& T() {
    static TimeState t;
    return t;
}
} // namespace

float Time::deltaTime() {
    return T().delta;
}
float Time::unscaledDeltaTime() {
    return T().unscaledDelta;
}
double Time::time() {
    return T().time;
}
double Time::unscaledTime() {
    return T().unscaledTime;
}
float Time::timeScale() {
    return T().scale;
}
void Time::SetTimeScale(float scale) {
    T().scale = std::max(0.0f, scale);
}
uint64_t Time::frameCount() {
    return T().frames;
}

void Time::Advance(float realDelta) {
    auto& t = T();
    realDelta = std::max(0.0f, realDelta);
    t.unscaledDelta = realDelta;
    // At scale 0.5 a real step of 0.02 s adds 0.01 s of game time; at scale 0 game time stands
    // still while real time and the frame count go on.
    t.delta = realDelta * t.scale;
    t.unscaledTime += realDelta;
    t.time += t.delta;
    ++t.frames;
}

void Time::Reset() {
    T() = {};
}

} // namespace kb::engine
