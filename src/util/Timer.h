#pragma once
// Frame-driven timers. TimerManager::Tick(gameDelta, realDelta) is called once per frame by whoever owns
// the frame loop (the engine; tests tick by hand). Game time is scaled by the engine's timeScale,
// real time is not.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "util/LifeToken.h"

namespace Kestro {

class Timer {
public:
    using Callback = std::function<void()>;
    using UpdateCallback = std::function<void(float elapsed)>;

    static std::shared_ptr<Timer> Register(float duration, Callback onComplete, UpdateCallback onUpdate = {},
                                           bool isLooped = false, bool useRealTime = false,
                                           std::optional<OwnerRef> autoDestroyOwner = std::nullopt);

    void Cancel();
    void Pause();
    void Resume();
    float GetTimeElapsed() const;
    float GetTimeRemaining() const;

    float duration() const { return duration_; }
    bool isLooped() const { return isLooped_; }
    bool usesRealTime() const { return usesRealTime_; }
    bool isCompleted() const { return isCompleted_; }
    bool isPaused() const { return timeElapsedBeforePause_.has_value(); }
    bool isCancelled() const { return timeElapsedBeforeCancel_.has_value(); }
    bool isDone() const { return isCompleted() || isCancelled() || isOwnerDestroyed(); }
    bool isOwnerDestroyed() const { return owner_.has_value() && owner_->expired(); }

    // Called by the manager once per frame.
    void Update();
    // Seconds (on its own clock) until it fires; 0 when it reports progress every frame.
    double DueIn() const;

    Timer(float duration, Callback onComplete, UpdateCallback onUpdate, bool isLooped, bool useRealTime,
          std::optional<OwnerRef> owner);

private:
    double WorldTime() const;
    double FireTime() const { return startTime_ + duration_; }

    float duration_;
    bool isLooped_;
    bool usesRealTime_;
    bool isCompleted_ = false;
    Callback onComplete_;
    UpdateCallback onUpdate_;
    std::optional<OwnerRef> owner_;
    double startTime_;
    double lastUpdateTime_;
    std::optional<double> timeElapsedBeforeCancel_;
    std::optional<double> timeElapsedBeforePause_;
};

// The hidden manager: owns every registered timer and the two clocks they read.
class TimerManager {
public:
    // Advance the clocks and update every timer. Timers registered during a tick join the next one.
    static void Tick(float gameDelta, float realDelta);
    static double GameTime();
    static double RealTime();
    static size_t ActiveCount();
    // Seconds until a timer next needs a tick, per the clock it runs on: 0 when one reports progress
    // every frame or is due; a large value when there are none.
    static double NextDueIn(float timeScale);
    // Drops every timer and sets both clocks to 0 (tests).
    static void Reset();

private:
    friend class Timer;
    static void Add(std::shared_ptr<Timer> timer);
};

} // namespace Kestro
