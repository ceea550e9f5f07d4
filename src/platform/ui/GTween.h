#pragma once
// Tweens of any value and delayed calls, all running on UI time. UI time is advanced once per frame by
// UITime::Advance (the app core does it through GRoot::Tick); nothing here reads a clock.
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/UITypes.h"

namespace kb::ui {

class GObject;

// What a tween writes into its target object on every step (None: only the callbacks see the value).
enum class TweenProp {
    None,
    X,
    Y,
    XY,
    Position,
    Width,
    Height,
    Size,
    ScaleX,
    ScaleY,
    Scale,
    Rotation,
    Alpha,
    Progress
};

struct TweenValue {
    float x = 0, y = 0, z = 0, w = 0;
    float operator[](int i) const { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }
    float& operator[](int i) { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }
};

// A running tween. The reference handed out stays valid until the tween completes or is killed; the
// object is then reused for later tweens, so keep no reference past the completion callback.
class GTweener {
public:
    using Callback = std::function<void(GTweener&)>;

    GTweener& SetDelay(float seconds);
    GTweener& SetDuration(float seconds);
    GTweener& SetEase(EaseType ease);
    GTweener& SetRepeat(int times, bool yoyo = false); // -1 repeats forever
    GTweener& SetTimeScale(float scale);
    GTweener& SetTarget(void* target);
    GTweener& SetTarget(GObject* target, TweenProp prop);
    GTweener& SetUserData(int data);
    GTweener& OnStart(Callback fn);
    GTweener& OnUpdate(Callback fn);
    GTweener& OnComplete(Callback fn);
    GTweener& OnComplete(std::function<void()> fn);

    // Jumps to the end (complete = true: the end value is written and OnComplete runs) or just stops.
    void Kill(bool complete = false);

    const TweenValue& value() const { return value_; }
    const TweenValue& deltaValue() const { return delta_; }
    const TweenValue& startValue() const { return start_; }
    const TweenValue& endValue() const { return end_; }
    float normalizedTime() const { return normalized_; }
    float duration() const { return duration_; }
    float delay() const { return delay_; }
    bool completed() const { return ended_ != 0; }
    bool allCompleted() const { return ended_ == 1; }
    void* target() const { return target_; }
    int userData() const { return userData_; }

private:
    friend class GTween;
    friend struct TweenAccess;
    friend class TweenManager;
    void Init();
    void Update(float dt);
    void Apply();
    void CallUpdate();
    void Finish();

    void* target_ = nullptr;
    GObject* targetObject_ = nullptr;
    TweenProp prop_ = TweenProp::None;
    int valueSize_ = 1;
    TweenValue start_, end_, value_, delta_;
    float delay_ = 0, duration_ = 0, elapsed_ = 0, timeScale_ = 1, normalized_ = 0;
    EaseType ease_ = EaseType::QuadOut;
    int repeat_ = 0;
    bool yoyo_ = false;
    bool started_ = false;
    bool killed_ = false;
    int ended_ = 0; // 0 running, 1 ended normally, 2 killed
    int userData_ = 0;
    Callback onStart_, onUpdate_, onComplete_;
};

class GTween {
public:
    static GTweener& To(float start, float end, float duration);
    static GTweener& To(Vec2 start, Vec2 end, float duration);
    static GTweener& To(const TweenValue& start, const TweenValue& end, float duration, int size);
    // A tween of nothing: its OnComplete runs after `delay` seconds of UI time.
    static GTweener& DelayedCall(float delay);

    static bool IsTweening(const void* target, TweenProp prop = TweenProp::None);
    static GTweener* GetTween(const void* target, TweenProp prop = TweenProp::None);
    // Stops every tween on `target` (of `prop`, or all when None); with complete, each jumps to its end.
    static void Kill(const void* target, bool complete = false, TweenProp prop = TweenProp::None);
    static void KillAll();
    static int RunningCount();
};

// The UI clock: tweens, transitions and timers all step from here.
class UITime {
public:
    static void Advance(float dt);
    static double Now(); // seconds of UI time since start
    static uint64_t Frame();
    static void Reset(); // tests: time back to zero, every tween and timer dropped
    // Seconds until UI time next has work: 0 while a tween or a transition runs (decorative ones: their
    // interval; unseen ones: never), the nearest timer, a frame an object asked for (WakeIn), a clock
    // ticker's second; a large value when nothing is due.
    static double NextWake();

    // Transitions register while playing. An animating ticker needs a frame at its pace: `pace` says
    // how long it may wait (0: every frame, > 0: seconds, < 0: not at all; without it, every frame).
    // Any other ticker (a clock on screen, a periodic check) runs at least every kClockSeconds, unless
    // its pace says it is unseen (< 0).
    using Ticker = std::function<void(float dt)>;
    using Pace = std::function<double()>;
    static constexpr double kClockSeconds = 1.0;
    static int AddTicker(Ticker fn, bool animates = false, Pace pace = {});
    static void RemoveTicker(int id);
    // An object animating in its own Update asks for its next frame within `seconds` of UI time
    // (asked again each frame; the nearest request of the last frame counts).
    static void WakeIn(double seconds);
};

// Repeating or one-shot callbacks on UI time, cancellable by handle or owner.
class Timers {
public:
    using Fn = std::function<void()>;
    // repeat 0 = forever; `owner` lets Remove(owner) cancel everything an object scheduled.
    static int Add(float interval, int repeat, Fn fn, const void* owner = nullptr);
    static int CallLater(float delay, Fn fn, const void* owner = nullptr) {
        return Add(delay, 1, std::move(fn), owner);
    }
    static void Remove(int handle);
    static void RemoveOwner(const void* owner);
    static bool Exists(int handle);
};

} // namespace kb::ui
