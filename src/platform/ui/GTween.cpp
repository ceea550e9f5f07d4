/*
 * Runs value tweens, per-frame tickers and interval timers on one UI clock. The factories in
 * GTween put a tween into a shared manager, chained setters configure it, and each update eases
 * its value, applies it to the target and runs its callbacks. UITime::Advance drives a frame in a
 * fixed order: tweens, then tickers, then timers. Callbacks may add or end work while a pass runs,
 * so tweens and timers are marked first and swept out after the pass. NextWake reads the same
 * state to tell how long the UI can rest.
 */
#include "platform/ui/GTween.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/GObject.h"

namespace kb::ui {

// Owns the tweens through pointers, so a GTweener reference stays put when the lists grow. Ended
// tweens go to the pool and are handed out again, so a reference kept past the end may later
// describe a different tween.
class TweenManager {
public:
    static TweenManager& Get() {
        static TweenManager m;
        return m;
    }
    GTweener& Create() {
        std::unique_ptr<GTweener> t;
        // A pooled tween is overwritten with a default one, so no callback, target or elapsed time
        // leaks into its next use.
        if (!pool_.empty()) {
            t = std::move(pool_.back());
            pool_.pop_back();
            *t = GTweener();
        } else {
            t = std::make_unique<GTweener>();
        }
        active_.push_back(std::move(t));
        return *active_.back();
    }
    void Update(float dt) {
        updating_ = true;
        // Callbacks may append tweens during the pass. The count is fixed first, so those get
        // their first update next frame, and indexing survives a reallocation.
        size_t count = active_.size();
        for (size_t i = 0; i < count; ++i) {
            GTweener* t = active_[i].get();
            if (!t->ended_)
                t->Update(dt);
        }
        updating_ = false;
        Sweep();
    }
    void Sweep() {
        // During a pass this does nothing, since erasing would shift the entries being indexed;
        // Update sweeps once it is finished.
        if (updating_)
            return;
        for (size_t i = 0; i < active_.size();) {
            if (active_[i]->ended_) {
                pool_.push_back(std::move(active_[i]));
                active_.erase(active_.begin() + static_cast<long>(i));
            } else {
                ++i;
            }
        }
    }
    std::vector<std::unique_ptr<GTweener>> active_;
    std::vector<std::unique_ptr<GTweener>> pool_;
    bool updating_ = false;
};

GTweener& GTweener::SetDelay(float seconds) {
    delay_ = std::max(0.0f, seconds);
    return *this;
}
GTweener& GTweener::SetDuration(float seconds) {
    duration_ = std::max(0.0f, seconds);
    return *this;
}
GTweener& GTweener::SetEase(EaseType ease) {
    ease_ = ease;
    return *this;
}
// Counts the extra rounds: 0 plays once, 2 plays three times, and a negative number repeats until
// killed, provided the duration is above zero.
GTweener& GTweener::SetRepeat(int times, bool yoyo) {
    repeat_ = times;
    yoyo_ = yoyo;
    return *this;
}
GTweener& GTweener::SetTimeScale(float scale) {
    timeScale_ = scale;
    return *this;
}
// Here the target is just a key for finding or killing the tween; with no object or property set,
// Apply writes nothing.
GTweener& GTweener::SetTarget(void* target) {
    target_ = target;
    targetObject_ = nullptr;
    prop_ = TweenProp::None;
    return *this;
}
GTweener& GTweener::SetTarget(GObject* target, TweenProp prop) {
    target_ = target;
    targetObject_ = target;
    prop_ = prop;
    return *this;
}
GTweener& GTweener::SetUserData(int data) {
    userData_ = data;
    return *this;
}
GTweener& GTweener::OnStart(Callback fn) {
    onStart_ = std::move(fn);
    return *this;
}
GTweener& GTweener::OnUpdate(Callback fn) {
    onUpdate_ = std::move(fn);
    return *this;
}
GTweener& GTweener::OnComplete(Callback fn) {
    onComplete_ = std::move(fn);
    return *this;
}
GTweener& GTweener::OnComplete(std::function<void()> fn) {
    // The wrapper itself is never empty, so the inner function is tested when called. Both
    // overloads fill the same slot, and the later one wins.
    onComplete_ = [fn = std::move(fn)](GTweener&) {
        if (fn)
            fn();
    };
    return *this;
}

void GTweener::Apply() {
    if (targetObject_ && prop_ != TweenProp::None)
        targetObject_->ApplyTween(prop_, value_);
}

void GTweener::CallUpdate() {
    if (onUpdate_) {
        CallbackScope scope;
        // Runs a copy, so the callback may replace onUpdate_ while it is executing.
        auto fn = onUpdate_;
        fn(*this);
    }
}

void GTweener::Finish() {
    // Marked before the callback, so lookups made inside it no longer find this tween and a Kill
    // there returns at once. 1 means finished, 2 means killed without completing.
    ended_ = 1;
    if (onComplete_) {
        CallbackScope scope;
        auto fn = std::move(onComplete_);
        onComplete_ = nullptr;
        fn(*this);
    }
}

void GTweener::Update(float dt) {
    // The time scale stretches the delay as well as the motion.
    elapsed_ += dt * timeScale_;
    if (elapsed_ < delay_)
        return;
    if (!started_) {
        started_ = true;
        if (onStart_) {
            CallbackScope scope;
            auto fn = onStart_;
            fn(*this);
        }
        // The start callback may have killed the tween.
        if (ended_)
            return;
    }
    // Time beyond the delay counts as motion: with a delay of 0.5 and 0.6 elapsed, the tween is
    // already 0.1 in.
    float t = elapsed_ - delay_;
    bool done = false;
    bool reversed = false;
    float p;
    if (duration_ <= 0) {
        p = 1;
        done = true;
    } else if (repeat_ != 0) {
        // With duration 2, yoyo and t = 3.5, the round is 1 and local is 0.75; odd rounds run
        // backwards, so p is 0.25.
        int round = static_cast<int>(std::floor(t / duration_));
        if (repeat_ > 0 && round > repeat_) {
            done = true;
            // A yoyo with an odd repeat count ends back at the start: one repeat goes out and
            // returns, so p is 0.
            reversed = yoyo_ && (repeat_ % 2 == 1);
            p = reversed ? 0.0f : 1.0f;
        } else {
            reversed = yoyo_ && (round % 2 == 1);
            float local = (t - static_cast<float>(round) * duration_) / duration_;
            p = reversed ? 1 - local : local;
        }
    } else {
        p = std::min(1.0f, t / duration_);
        done = t >= duration_;
    }
    normalized_ = p;
    // The last step bypasses the curve, so the factor is exactly 0 or 1 whatever the ease returns.
    float e = done ? (p >= 1 ? 1.0f : 0.0f) : EvaluateEase(ease_, p);
    TweenValue prev = value_;
    for (int i = 0; i < 4; ++i) {
        value_[i] = i < valueSize_ ? start_[i] + (end_[i] - start_[i]) * e : 0;
        delta_[i] = value_[i] - prev[i];
    }
    Apply();
    CallUpdate();
    // If the update callback killed the tween, the completion callback must not run.
    if (done && !ended_)
        Finish();
}

// Completing skips any remaining delay, jumps to the end value and runs the callbacks, including a
// start callback that has not run yet. A plain kill runs none and only marks the tween for the
// next sweep.
void GTweener::Kill(bool complete) {
    if (ended_)
        return;
    if (complete) {
        if (!started_) {
            started_ = true;
            if (onStart_)
                onStart_(*this);
        }
        value_ = end_;
        normalized_ = 1;
        Apply();
        CallUpdate();
        Finish();
    } else {
        ended_ = 2;
    }
}

struct TweenAccess {
    static GTweener& NewTween(const TweenValue& s, const TweenValue& e, float duration, int size) {
        GTweener& t = TweenManager::Get().Create();
        t.start_ = s;
        t.end_ = e;
        t.value_ = s;
        t.valueSize_ = size;
        t.duration_ = std::max(0.0f, duration);
        return t;
    }

    // TweenProp::None acts as a wildcard that matches whatever property the tween drives.
    static bool Matches(const GTweener& t, const void* target, TweenProp prop) {
        return !t.ended_ && t.target_ == target && (prop == TweenProp::None || t.prop_ == prop);
    }
    static void SetEnded(GTweener& t) { t.ended_ = 2; }
    static bool Ended(const GTweener& t) { return t.ended_ != 0; }
};
using TA = TweenAccess;

GTweener& GTween::To(float start, float end, float duration) {
    return TA::NewTween({start, 0, 0, 0}, {end, 0, 0, 0}, duration, 1);
}
GTweener& GTween::To(Vec2 start, Vec2 end, float duration) {
    return TA::NewTween({start.x, start.y, 0, 0}, {end.x, end.y, 0, 0}, duration, 2);
}
GTweener& GTween::To(const TweenValue& start, const TweenValue& end, float duration, int size) {
    return TA::NewTween(start, end, duration, std::clamp(size, 1, 4));
}
// With zero duration, the first update that reaches the delay starts and completes the tween in
// one step.
GTweener& GTween::DelayedCall(float delay) {
    GTweener& t = TA::NewTween({}, {}, 0, 1);
    t.SetDelay(delay);
    return t;
}

bool GTween::IsTweening(const void* target, TweenProp prop) {
    return GetTween(target, prop) != nullptr;
}

GTweener* GTween::GetTween(const void* target, TweenProp prop) {
    if (!target)
        return nullptr;
    for (auto& t : TweenManager::Get().active_)
        if (TA::Matches(*t, target, prop))
            return t.get();
    return nullptr;
}

void GTween::Kill(const void* target, bool complete, TweenProp prop) {
    if (!target)
        return;
    auto& list = TweenManager::Get().active_;
    // Completion callbacks may append tweens, so the list is walked by index.
    for (size_t i = 0; i < list.size(); ++i)
        if (TA::Matches(*list[i], target, prop))
            list[i]->Kill(complete);
}

// Ends the tweens without running callbacks. Called from inside a tween update, the sweep is left
// to that update.
void GTween::KillAll() {
    for (auto& t : TweenManager::Get().active_)
        TA::SetEnded(*t);
    TweenManager::Get().Sweep();
}

int GTween::RunningCount() {
    int n = 0;
    for (auto& t : TweenManager::Get().active_)
        if (!TA::Ended(*t))
            ++n;
    return n;
}

// ---- UI time and timers ---------------------------------------------------------------------------

namespace {
struct TimeState {
    double now = 0;
    uint64_t frame = 0;
    struct TickerEntry {
        int id;
        UITime::Ticker fn;
        bool animates;
        UITime::Pace pace;
    };
    double wakeIn = 1e9; // the nearest frame objects asked for since the last advance
    std::vector<TickerEntry> tickers;
    int nextTicker = 1;
    struct TimerEntry {
        int handle;
        float interval;
        int repeat;
        float elapsed;
        Timers::Fn fn;
        const void* owner;
        // Set instead of erasing, so a callback can remove timers without shifting the entries
        // Advance is indexing.
        bool removed;
    };
    std::vector<TimerEntry> timers;
    int nextTimer = 1;
};
TimeState& State() {
    static TimeState s;
    return s;
}
} // namespace

void UITime::Advance(float dt) {
    if (!(dt >= 0))
        dt = 0; // NaN or a clock going backwards must not run anything backwards
    CallbackScope scope;
    auto& st = State();
    st.now += dt;
    ++st.frame;
    // Cleared before any callback runs, so requests made during this frame survive until the next
    // one.
    st.wakeIn = 1e9;
    TweenManager::Get().Update(dt);

    // Tickers may add or remove tickers while running: walk a snapshot of ids.
    std::vector<int> ids;
    ids.reserve(st.tickers.size());
    for (auto& t : st.tickers)
        ids.push_back(t.id);
    for (int id : ids) {
        // Looked up again because an earlier ticker may have removed this one.
        auto it = std::find_if(st.tickers.begin(), st.tickers.end(), [&](auto& t) { return t.id == id; });
        if (it == st.tickers.end())
            continue;
        // A copy keeps the function alive if the ticker removes itself.
        auto fn = it->fn;
        fn(dt);
    }

    size_t count = st.timers.size();
    for (size_t i = 0; i < count; ++i) {
        if (st.timers[i].removed)
            continue;
        st.timers[i].elapsed += dt;
        if (st.timers[i].elapsed < st.timers[i].interval)
            continue;
        // The overshoot is carried over: interval 1 reached at 1.2 leaves 0.2. A timer fires at
        // most once per Advance, so a long frame is caught up over the following ones.
        st.timers[i].elapsed -= st.timers[i].interval;
        if (st.timers[i].interval <= 0)
            st.timers[i].elapsed = 0;
        Timers::Fn fn = st.timers[i].fn;
        // A repeat of 0 runs until removed. The last run is flagged before the call, so Exists
        // already returns false inside it.
        if (st.timers[i].repeat > 0 && --st.timers[i].repeat == 0)
            st.timers[i].removed = true;
        fn();
    }
    std::erase_if(st.timers, [](auto& t) { return t.removed; });
}

double UITime::Now() {
    return State().now;
}
uint64_t UITime::Frame() {
    return State().frame;
}

double UITime::NextWake() {
    auto& st = State();
    // Tweens still waiting out their delay count too.
    if (!TweenManager::Get().active_.empty())
        return 0;
    double next = st.wakeIn;
    for (auto& t : st.tickers) {
        // A ticker that does not animate asks only for the clock interval, or for nothing when its
        // pace is negative.
        if (!t.animates) {
            if (!t.pace || t.pace() >= 0)
                next = std::min(next, kClockSeconds);
            continue;
        }
        // Without a pace, an animating ticker needs every frame; a negative pace requests no wake.
        const double pace = t.pace ? t.pace() : 0.0;
        if (pace == 0)
            return 0;
        if (pace > 0)
            next = std::min(next, pace);
    }
    for (auto& t : st.timers)
        if (!t.removed)
            next = std::min(next, static_cast<double>(std::max(0.0f, t.interval - t.elapsed)));
    return next;
}

void UITime::WakeIn(double seconds) {
    State().wakeIn = std::min(State().wakeIn, std::max(0.0, seconds));
}

// Tickers and the id counters are kept, so ticker ids already handed out stay valid.
void UITime::Reset() {
    GTween::KillAll();
    State().wakeIn = 1e9;
    State().now = 0;
    State().frame = 0;
    State().timers.clear();
}

int UITime::AddTicker(Ticker fn, bool animates, Pace pace) {
    int id = State().nextTicker++;
    State().tickers.push_back({id, std::move(fn), animates, std::move(pace)});
    return id;
}

void UITime::RemoveTicker(int id) {
    std::erase_if(State().tickers, [&](auto& t) { return t.id == id; });
}

int Timers::Add(float interval, int repeat, Fn fn, const void* owner) {
    int h = State().nextTimer++;
    State().timers.push_back(
        {h, std::max(0.0f, interval), std::max(0, repeat), 0.0f, std::move(fn), owner, false});
    return h;
}

void Timers::Remove(int handle) {
    for (auto& t : State().timers)
        if (t.handle == handle)
            t.removed = true;
}

void Timers::RemoveOwner(const void* owner) {
    // Timers added without an owner hold null, and a null argument would otherwise remove them
    // all.
    if (!owner)
        return;
    for (auto& t : State().timers)
        if (t.owner == owner)
            t.removed = true;
}

bool Timers::Exists(int handle) {
    for (auto& t : State().timers)
        if (t.handle == handle && !t.removed)
            return true;
    return false;
}

} // namespace kb::ui
