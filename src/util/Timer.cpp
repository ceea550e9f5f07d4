/*
 * Runs delayed and repeating callbacks from a frame loop. Register builds a timer and queues it;
 * Tick advances both clocks, moves the queue into the live list, updates the timers and then drops
 * those that are done. A timer holds no running countdown: it compares its start time with the
 * clock it was given, so it progresses only through Tick. Both clocks and both lists live in the
 * single TimerState.
 */
#include "util/Timer.h"

#include <algorithm>
#include <exception>

#include "util/LogUtil.h"

namespace Kestro {
namespace {
struct TimerState {
    double gameTime = 0;
    double realTime = 0;
    std::vector<std::shared_ptr<Timer>> timers;
    std::vector<std::shared_ptr<Timer>> toAdd;
};
TimerState& State() {
    static TimerState state;
    return state;
}

// A failing callback is logged and the timer carries on as if it had returned: otherwise a throwing
// onComplete would leave its timer due and fire it again on every frame.
template <class F> void RunGuarded(const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        LogUtil::LogErrorFormat("Timer {0} failed: {1}", what, e.what());
    } catch (...) {
        LogUtil::LogErrorFormat("Timer {0} failed: unknown failure", what);
    }
}
} // namespace

Timer::Timer(float duration, Callback onComplete, UpdateCallback onUpdate, bool isLooped, bool useRealTime,
             std::optional<OwnerRef> owner)
    : duration_(duration), isLooped_(isLooped), usesRealTime_(useRealTime), onComplete_(std::move(onComplete)),
      onUpdate_(std::move(onUpdate)), owner_(std::move(owner)) {
    // WorldTime picks its clock by usesRealTime_, which the initialiser list has already set.
    startTime_ = WorldTime();
    lastUpdateTime_ = startTime_;
}

std::shared_ptr<Timer> Timer::Register(float duration, Callback onComplete, UpdateCallback onUpdate, bool isLooped,
                                       bool useRealTime, std::optional<OwnerRef> autoDestroyOwner) {
    auto timer = std::make_shared<Timer>(duration, std::move(onComplete), std::move(onUpdate), isLooped, useRealTime,
                                         std::move(autoDestroyOwner));
    TimerManager::Add(timer);
    return timer;
}

double Timer::WorldTime() const { return usesRealTime_ ? State().realTime : State().gameTime; }

void Timer::Cancel() {
    if (isDone()) return;
    // Read before the pause value is cleared, so cancelling a timer paused at 2 s keeps 2 s.
    timeElapsedBeforeCancel_ = GetTimeElapsed();
    timeElapsedBeforePause_.reset();
}

void Timer::Pause() {
    if (isPaused() || isDone()) return;
    timeElapsedBeforePause_ = GetTimeElapsed();
}

void Timer::Resume() {
    if (!isPaused() || isDone()) return;
    // Nothing else needs adjusting: Update has moved startTime_ along on each paused tick, so the
    // elapsed time continues where it stopped.
    timeElapsedBeforePause_.reset();
}

float Timer::GetTimeElapsed() const {
    if (isCompleted()) return duration_;
    // A cancelled or paused timer keeps the reading it had then, however far the clock has moved.
    if (timeElapsedBeforeCancel_) return static_cast<float>(*timeElapsedBeforeCancel_);
    if (timeElapsedBeforePause_) return static_cast<float>(*timeElapsedBeforePause_);
    // Caps the reading at the duration: a 5 s timer started at 10 and read at 15.2 gives 5, not
    // 5.2.
    if (WorldTime() >= FireTime()) return duration_;
    return static_cast<float>(WorldTime() - startTime_);
}

float Timer::GetTimeRemaining() const { return duration_ - GetTimeElapsed(); }

void Timer::Update() {
    if (isDone()) return;
    double now = WorldTime();
    if (isPaused()) {
        // A paused timer keeps its elapsed time: push the start forward by the frame's length.
        startTime_ += now - lastUpdateTime_;
        lastUpdateTime_ = now;
        return;
    }
    // Kept current on running frames too, so the first paused frame shifts startTime_ by that
    // frame alone.
    lastUpdateTime_ = now;
    if (onUpdate_) RunGuarded("onUpdate", [&] { onUpdate_(GetTimeElapsed()); });
    if (isDone()) return; // the update callback may have cancelled it
    if (now >= FireTime()) {
        if (onComplete_) RunGuarded("onComplete", onComplete_);
        // A callback may cancel its own timer, which is how a loop can end itself; without this
        // check a cancelled one-shot timer would also be marked completed.
        if (isCancelled()) return;
        if (isLooped_) {
            // The next round counts from this tick, not from the due time: a 1 s loop started at 0
            // that fires at 1.25 is next due at 2.25. It fires at most once per tick.
            startTime_ = now;
        } else {
            isCompleted_ = true;
        }
    }
}

void TimerManager::Add(std::shared_ptr<Timer> timer) { State().toAdd.push_back(std::move(timer)); }

void TimerManager::Tick(float gameDelta, float realDelta) {
    auto& s = State();
    // The clocks move before any timer is updated, so a timer registered between ticks counts the
    // whole of the coming delta.
    s.gameTime += gameDelta;
    s.realTime += realDelta;
    if (!s.toAdd.empty()) {
        s.timers.insert(s.timers.end(), s.toAdd.begin(), s.toAdd.end());
        s.toAdd.clear();
    }
    // Work on a copy: callbacks may register or cancel timers.
    auto batch = s.timers;
    for (auto& t : batch) t->Update();
    s.timers.erase(std::remove_if(s.timers.begin(), s.timers.end(), [](const auto& t) { return t->isDone(); }),
                   s.timers.end());
}

double Timer::DueIn() const {
    // 1e9 means that this timer gives no reason to tick soon.
    if (isDone() || isPaused()) return 1e9;
    if (onUpdate_) return 0;
    return std::max(0.0, FireTime() - WorldTime());
}

double TimerManager::NextDueIn(float timeScale) {
    auto& s = State();
    // A queued timer has not joined the live list yet, so a tick is wanted at once.
    double next = s.toAdd.empty() ? 1e9 : 0.0;
    for (auto& t : s.timers) {
        double in = t->DueIn();
        // Converts game seconds to real ones: 10 s left at a timeScale of 2 is due in 5. At scale
        // 0 game time stands still, so the timer cannot come due.
        if (!t->usesRealTime()) in = timeScale > 0 ? in / timeScale : 1e9;
        next = std::min(next, in);
    }
    return next;
}

double TimerManager::GameTime() { return State().gameTime; }
double TimerManager::RealTime() { return State().realTime; }
// Counts queued timers too, and cancelled ones until a tick removes them.
size_t TimerManager::ActiveCount() { return State().timers.size() + State().toAdd.size(); }

void TimerManager::Reset() {
    auto& s = State();
    s.timers.clear();
    s.toAdd.clear();
    s.gameTime = 0;
    s.realTime = 0;
}

} // namespace Kestro
