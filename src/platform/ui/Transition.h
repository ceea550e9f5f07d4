#pragma once
// Named keyframe animation of a component's children (or the component itself): tracks of position,
// size, scale, rotation, alpha and visibility, each item with a start time, a duration and an ease.
// Plays forwards or reversed, any number of times (-1 = loop), with a completion callback.
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/GObject.h"
#include "platform/ui/GTween.h"

namespace kb::ui {

class GComponent;
class GObject;

enum class TransitionAction { XY, Size, Scale, Rotation, Alpha, Visible, Pivot };

struct TransitionItem {
    float time = 0;         // seconds from the start
    float duration = 0;     // 0 = a keyframe that jumps
    std::string targetName; // empty = the component itself
    TransitionAction type = TransitionAction::XY;
    TweenValue start, end; // for Visible: x != 0 means shown
    bool hasStart = true;  // without a start, the tween begins from the value the target has
    EaseType ease = EaseType::QuadOut;
    ObjRef target;
};

class Transition {
public:
    using Callback = std::function<void()>;

    Transition(GComponent* owner, std::string name);
    ~Transition();
    Transition(const Transition&) = delete;
    Transition& operator=(const Transition&) = delete;

    const std::string& name() const { return name_; }
    void AddItem(TransitionItem item);
    const std::vector<TransitionItem>& items() const { return items_; }

    // times: how often to play (-1: forever, each pass reporting nothing); delay before the first pass.
    void Play(Callback onComplete = {}, int times = 1, float delay = 0);
    void PlayReverse(Callback onComplete = {}, int times = 1, float delay = 0);
    // setToComplete writes the end state; processCallback runs the completion callback.
    void Stop(bool setToComplete = true, bool processCallback = false);
    bool playing() const { return playing_; }
    bool reversed() const { return reversed_; }
    float totalDuration() const { return total_; }
    float timeScale() const { return timeScale_; }
    void SetTimeScale(float s) { timeScale_ = s; }
    // Writes the state at `time` seconds without playing.
    void Seek(float time);
    // Binds item targets to the owner's children by name (done on first play and after building).
    void ResolveTargets();

    bool autoPlay = false;
    int autoPlayTimes = 1;
    float autoPlayDelay = 0;

    // Seconds of UI time the transition may go without a frame: 0 while a tween of it moves, the
    // stretch to its next key while it stands still (slower still for decorative owners), < 0 when
    // nothing of it is seen.
    double Pace() const;

private:
    void Start(Callback cb, int times, float delay, bool reversed);
    void Tick(float dt);
    void ApplyAt(float t);
    void ApplyItem(TransitionItem& item, float p);
    void CaptureStarts();
    std::vector<std::vector<size_t>> tracks_; // item indices per (target, action), by time
    GComponent* owner_;
    std::string name_;
    std::vector<TransitionItem> items_;
    float total_ = 0;
    bool playing_ = false;
    bool reversed_ = false;
    int times_ = 1;
    float delay_ = 0;
    float elapsed_ = 0;
    float timeScale_ = 1;
    int ticker_ = 0;
    Callback onComplete_;
    bool resolved_ = false;
};

} // namespace kb::ui
