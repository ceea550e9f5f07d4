/*
 * Plays timed changes to properties of UI objects, found by path under an owner component, on one
 * shared clock. Items go in first; the first start or seek sorts them into tracks, one per target
 * name and property. A start then fills in missing start values, shows the opening pose and
 * registers a ticker. From there, ticks advance elapsed_, turn it into a time within the pass and
 * write the values through the tracks, until the passes run out or Stop ends playback.
 */
#include "platform/ui/Transition.h"

#include <algorithm>

#include "platform/ui/GComponent.h"
#include "util/LogUtil.h"

namespace kb::ui {

Transition::Transition(GComponent* owner, std::string name) : owner_(owner), name_(std::move(name)) {}

// The ticker's callbacks capture this, so it must not outlive the object.
Transition::~Transition() {
    if (ticker_)
        UITime::RemoveTicker(ticker_);
}

void Transition::AddItem(TransitionItem item) {
    items_.push_back(std::move(item));
    // The pass lasts until the latest end of an item: one at 1 s lasting 0.5 s makes total_ at
    // least 1.5.
    total_ = std::max(total_, items_.back().time + items_.back().duration);
    // Makes the next Start or Seek rebuild the tracks with the new item.
    resolved_ = false;
}

void Transition::ResolveTargets() {
    tracks_.clear();
    for (size_t i = 0; i < items_.size(); ++i) {
        auto& it = items_[i];
        GObject* target = it.targetName.empty() ? owner_ : owner_->GetChildByPath(it.targetName);
        // The item still joins a track; ApplyItem skips it because its target is null.
        if (!target)
            Kestro::LogUtil::LogWarningFormat("@Transition {0}: no target {1} in {2}", name_, it.targetName,
                                              owner_->name());
        it.target = ObjRef(target);
        bool placed = false;
        for (auto& track : tracks_) {
            auto& first = items_[track.front()];
            if (first.targetName == it.targetName && first.type == it.type) {
                track.push_back(i);
                placed = true;
                break;
            }
        }
        if (!placed)
            tracks_.push_back({i});
    }
    // Tracks hold indices, so items_ keeps its order. ApplyAt relies on ascending times, and the
    // stable sort lets the item added later win when two times are equal.
    for (auto& track : tracks_)
        std::stable_sort(track.begin(), track.end(),
                         [&](size_t a, size_t b) { return items_[a].time < items_[b].time; });
    resolved_ = true;
}

static TweenValue Read(GObject* o, TransitionAction type) {
    switch (type) {
    case TransitionAction::XY:
        return {o->x(), o->y(), 0, 0};
    case TransitionAction::Size:
        return {o->width(), o->height(), 0, 0};
    case TransitionAction::Scale:
        return {o->scaleX(), o->scaleY(), 0, 0};
    case TransitionAction::Rotation:
        return {o->rotation(), 0, 0, 0};
    case TransitionAction::Alpha:
        return {o->alpha(), 0, 0, 0};
    case TransitionAction::Visible:
        return {o->visible() ? 1.0f : 0.0f, 0, 0, 0};
    case TransitionAction::Pivot:
        return {o->pivot().x, o->pivot().y, 0, 0};
    }
    return {};
}

// Runs after ResolveTargets, as it walks the tracks, and before the first ApplyAt, which changes
// the properties read here. hasStart stays false, so a replay captures the values afresh.
void Transition::CaptureStarts() {
    for (auto& track : tracks_) {
        TweenValue prev{};
        bool hasPrev = false;
        for (size_t idx : track) {
            auto& it = items_[idx];
            GObject* t = it.target.get();
            if (!it.hasStart) {
                // A tween without a start value continues from where the track left off.
                if (hasPrev)
                    it.start = prev;
                else if (t)
                    it.start = Read(t, it.type);
            }
            // A tween leaves its end value behind, an instant key its start value.
            prev = it.duration > 0 ? it.end : it.start;
            hasPrev = true;
        }
    }
}

void Transition::Play(Callback onComplete, int times, float delay) {
    Start(std::move(onComplete), times, delay, false);
}

void Transition::PlayReverse(Callback onComplete, int times, float delay) {
    Start(std::move(onComplete), times, delay, true);
}

void Transition::Start(Callback cb, int times, float delay, bool reversed) {
    if (playing_)
        Stop(false, false);
    if (!resolved_)
        ResolveTargets();
    CaptureStarts();
    onComplete_ = std::move(cb);
    // Zero counts as one pass; a negative count repeats until Stop.
    times_ = times == 0 ? 1 : times;
    delay_ = std::max(0.0f, delay);
    elapsed_ = 0;
    reversed_ = reversed;
    playing_ = true;
    // Shows the opening pose without waiting for a tick. With a delay, the targets keep their
    // present values until it has passed.
    if (delay_ <= 0)
        ApplyAt(reversed_ ? total_ : 0);
    if (!ticker_)
        ticker_ = UITime::AddTicker([this](float dt) { Tick(dt); }, true, [this] { return Pace(); });
    if (delay_ <= 0 && total_ <= 0)
        Tick(0); // nothing to wait for
}

void Transition::Stop(bool setToComplete, bool processCallback) {
    if (!playing_)
        return;
    playing_ = false;
    if (ticker_) {
        UITime::RemoveTicker(ticker_);
        ticker_ = 0;
    }
    if (setToComplete)
        ApplyAt(reversed_ ? 0 : total_);
    // The callback is moved out before it runs, so it can start this transition again without its
    // new onComplete_ being wiped.
    Callback cb = std::move(onComplete_);
    onComplete_ = nullptr;
    if (processCallback && cb) {
        CallbackScope scope;
        cb();
    }
}

// Tells the ticker how long it may wait: the owner's rest pace, or longer while no value would
// change. Remaining time is divided by timeScale_ because elapsed_ runs that much faster: with t
// at 0.2, the next key at 0.5 and a scale of 2, the wait is 0.15. Reverse play, whose next key
// this forward search can't find, stays at the base pace.
double Transition::Pace() const {
    const double base = owner_ ? owner_->RestPace() : 0.0;
    if (base < 0 || !playing_ || timeScale_ <= 0)
        return base;
    if (elapsed_ < delay_)
        return std::max(base, static_cast<double>(delay_ - elapsed_) / timeScale_);
    const float t = elapsed_ - delay_;
    if (reversed_ || t >= total_)
        return base;
    float next = total_ - t; // the end of the pass
    for (const TransitionItem& it : items_) {
        if (it.time > t)
            next = std::min(next, it.time - t);
        else if (it.duration > 0 && t < it.time + it.duration)
            return base; // a tween under way
    }
    return std::max(base, static_cast<double>(next) / timeScale_);
}

// Poses the targets without touching elapsed_, so a running transition returns to its own time at
// its next tick.
void Transition::Seek(float time) {
    if (!resolved_)
        ResolveTargets();
    ApplyAt(std::clamp(time, 0.0f, total_));
}

void Transition::Tick(float dt) {
    if (!playing_)
        return;
    elapsed_ += dt * timeScale_;
    if (elapsed_ < delay_)
        return;
    float t = elapsed_ - delay_;
    if (t < total_) {
        ApplyAt(reversed_ ? total_ - t : t);
        return;
    }
    ApplyAt(reversed_ ? 0 : total_);
    // A negative count short-circuits and is never decremented. The delay applies to the first
    // pass only, and the overshoot carries over: with total_ 2 and t 2.1, the next pass begins at
    // 0.1.
    if (times_ < 0 || --times_ > 0) {
        delay_ = 0;
        elapsed_ = total_ > 0 ? t - total_ : 0;
        if (total_ > 0)
            ApplyAt(reversed_ ? total_ - elapsed_ : elapsed_);
        return;
    }
    Stop(false, true);
}

void Transition::ApplyAt(float t) {
    for (auto& track : tracks_) {
        TransitionItem* active = nullptr;
        for (size_t idx : track) {
            if (items_[idx].time <= t)
                active = &items_[idx];
            else
                break;
        }
        // A leading instant key is not applied early; the property keeps its current value until
        // that key's time.
        if (!active) {
            // Before its first key the track shows the first tween's start value.
            TransitionItem& first = items_[track.front()];
            if (first.duration > 0 && first.target) {
                ApplyItem(first, 0);
            }
            continue;
        }
        float p = 1;
        // Past its end a tween holds its end value until the next item takes over: at time 1 with
        // duration 2, t = 2 gives 0.5 and t = 5 gives 1.
        if (active->duration > 0)
            p = std::clamp((t - active->time) / active->duration, 0.0f, 1.0f);
        ApplyItem(*active, p);
    }
}

void Transition::ApplyItem(TransitionItem& it, float p) {
    GObject* o = it.target.get();
    if (!o)
        return;
    TweenValue v = it.start;
    if (it.duration > 0) {
        float e = EvaluateEase(it.ease, p);
        for (int i = 0; i < 4; ++i)
            v[i] = it.start[i] + (it.end[i] - it.start[i]) * e;
    }
    switch (it.type) {
    case TransitionAction::XY:
        o->SetPosition(v.x, v.y);
        break;
    case TransitionAction::Size:
        o->SetSize(v.x, v.y);
        break;
    case TransitionAction::Scale:
        o->SetScale(v.x, v.y);
        break;
    case TransitionAction::Rotation:
        o->SetRotation(v.x);
        break;
    case TransitionAction::Alpha:
        o->SetAlpha(v.x);
        break;
    case TransitionAction::Visible:
        // Any nonzero value shows the object, so a tween from 1 to 0 hides it only on reaching
        // exactly 0.
        o->SetVisible(v.x != 0);
        break;
    case TransitionAction::Pivot:
        o->SetPivot(v.x, v.y, o->pivotAsAnchor());
        break;
    }
}

} // namespace kb::ui
