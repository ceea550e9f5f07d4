/*
 * Checks the UI clock, easing curves, tweens and timers, all driven by the same simulated time.
 * The first test asks how long the frame loop may sleep as work is added and removed. The others
 * step time with Run and compare values and callback counts with what the elapsed time implies,
 * including after kills and after the target is disposed.
 */
#include <cmath>

#include "UiTestSupport.h"
#include "platform/ui/GTween.h"
#include "platform/ui/Widgets.h"

namespace kb::ui::test {
namespace {

using TweenTest = UiTest;

// The frame loop sleeps at rest only as long as UI time has nothing to do.
TEST_F(TweenTest, UiTimeTellsWhenItNextHasWork) {
    EXPECT_GE(UITime::NextWake(), 1e6) << "nothing scheduled";
    int clock = UITime::AddTicker([](float) {}); // a clock on screen: once a second
    EXPECT_DOUBLE_EQ(UITime::NextWake(), UITime::kClockSeconds);
    // The nearest deadline wins over the once-a-second clock: after 0.05 s have passed, 0.25 -
    // 0.05 leaves 0.20 to wait.
    int timer = Timers::CallLater(0.25f, [] {});
    UITime::Advance(0.05f);
    EXPECT_NEAR(UITime::NextWake(), 0.20, 1e-4);
    int anim = UITime::AddTicker([](float) {}, true);
    EXPECT_EQ(UITime::NextWake(), 0.0) << "an animating ticker needs every frame";
    UITime::RemoveTicker(anim);
    // Paced tickers: decorative motion waits its interval, unseen motion not at all.
    int slow = UITime::AddTicker([](float) {}, true, [] { return 0.1; });
    // A negative interval marks a ticker as unseen, so although it animates it adds no wake time
    // and the 0.1 s of the slow one decides.
    int unseen = UITime::AddTicker([](float) {}, true, [] { return -1.0; });
    EXPECT_NEAR(UITime::NextWake(), 0.1, 1e-9);
    UITime::RemoveTicker(slow);
    EXPECT_NEAR(UITime::NextWake(), 0.20, 1e-4);
    UITime::RemoveTicker(unseen);
    int hiddenClock = UITime::AddTicker([](float) {}, false, [] { return -1.0; });
    EXPECT_NEAR(UITime::NextWake(), 0.20, 1e-4) << "a clock nobody sees wakes nothing";
    UITime::RemoveTicker(hiddenClock);
    // An object animating in its own Update asks again every frame; the ask ends with the frame.
    UITime::WakeIn(0.05);
    EXPECT_NEAR(UITime::NextWake(), 0.05, 1e-9);
    UITime::Advance(0.01f);
    // The 0.05 s request is gone after one Advance, leaving the timer, now 0.20 - 0.01 = 0.19 s
    // away.
    EXPECT_NEAR(UITime::NextWake(), 0.19, 1e-4);
    GTween::DelayedCall(1.0f);
    EXPECT_EQ(UITime::NextWake(), 0.0) << "a tween, even a delayed one, needs every frame";
    GTween::KillAll();
    EXPECT_NEAR(UITime::NextWake(), 0.19, 1e-4);
    Timers::Remove(timer);
    UITime::RemoveTicker(clock);
}

TEST_F(TweenTest, EveryEaseStartsAtStartAndEndsExactlyAtEnd) {
    const EaseType eases[] = {
        EaseType::Linear,  EaseType::SineIn,    EaseType::SineOut,  EaseType::SineInOut, EaseType::QuadIn,
        EaseType::QuadOut, EaseType::QuadInOut, EaseType::CubicIn,  EaseType::CubicOut,  EaseType::CubicInOut,
        EaseType::BackIn,  EaseType::BackOut,   EaseType::BackInOut};
    for (EaseType e : eases) {
        SCOPED_TRACE(EaseName(e));
        EXPECT_NEAR(EvaluateEase(e, 0), 0, 1e-5);
        EXPECT_NEAR(EvaluateEase(e, 1), 1, 1e-5);
        EXPECT_EQ(ParseEase(EaseName(e)), e);
        float last = 0;
        bool completed = false;
        int completions = 0;
        GTween::To(10, 110, 0.5f)
            .SetEase(e)
            .OnUpdate([&](GTweener& t) { last = t.value().x; })
            .OnComplete([&] {
                completed = true;
                ++completions;
            });
        // Half of the 0.5 s duration; the 0.3 s that follow reach 0.55 s and so pass the end. The
        // last update must then be exactly 110 even for the back eases, which overshoot on the
        // way.
        Run(0.25f);
        EXPECT_FALSE(completed);
        Run(0.3f);
        EXPECT_TRUE(completed);
        EXPECT_EQ(completions, 1);
        EXPECT_FLOAT_EQ(last, 110);
    }
    // Back eases overshoot on the way; sine and quad never leave the range.
    EXPECT_LT(EvaluateEase(EaseType::BackIn, 0.3f), 0);
    EXPECT_GT(EvaluateEase(EaseType::BackOut, 0.7f), 1);
    // 1 - (1 - 0.5)^2 = 0.75.
    EXPECT_NEAR(EvaluateEase(EaseType::QuadOut, 0.5f), 0.75f, 1e-6);
    EXPECT_NEAR(EvaluateEase(EaseType::SineInOut, 0.5f), 0.5f, 1e-6);
}

TEST_F(TweenTest, DelayTargetsKillAndRepeat) {
    auto* obj = new GGraph();
    root->AddChild(obj);
    obj->TweenMove({100, 200}, 1).SetDelay(0.5f).SetEase(EaseType::Linear);
    Run(0.45f);
    EXPECT_EQ(obj->position(), Vec2(0, 0));
    // Uses up the rest of the 0.5 s delay. The next 0.5 s is half of the 1 s move, giving (50,
    // 100).
    Run(0.05f);
    Run(0.5f);
    EXPECT_NEAR(obj->x(), 50, 0.5);
    EXPECT_NEAR(obj->y(), 100, 1);
    EXPECT_TRUE(GTween::IsTweening(obj));
    // With true, the kill first puts the target at its end value; the plain Kill further down
    // leaves the value where it was and skips the completion callback.
    GTween::Kill(obj, true);
    EXPECT_EQ(obj->position(), Vec2(100, 200));
    EXPECT_FALSE(GTween::IsTweening(obj));

    bool killedCompleted = false;
    obj->TweenFade(0, 1).OnComplete([&] { killedCompleted = true; });
    Run(0.2f);
    GTween::Kill(obj);
    Run(2);
    EXPECT_FALSE(killedCompleted);
    // Only 0.2 s of the 1 s fade ran, so alpha is still well above one half.
    EXPECT_GT(obj->alpha(), 0.5f);

    // Three passes of yoyo end where the first pass ended.
    int done = 0;
    float v = -1;
    GTween::To(0, 1, 0.1f)
        .SetRepeat(2, true)
        .SetEase(EaseType::Linear)
        .OnUpdate([&](GTweener& t) { v = t.value().x; })
        .OnComplete([&] { ++done; });
    // A repeat count of 2 means three passes of 0.1 s. At 0.15 s the second pass is halfway back
    // from 1 to 0, and at 0.35 s all three are over.
    Run(0.15f);
    EXPECT_NEAR(v, 0.5f, 0.02);
    Run(0.2f);
    EXPECT_EQ(done, 1);
    EXPECT_FLOAT_EQ(v, 1);
}

TEST_F(TweenTest, DisposingTheTargetStopsItsTweensAndDelayedCallsRunOnUiTime) {
    auto* obj = new GGraph();
    root->AddChild(obj);
    bool completed = false;
    obj->TweenScale({2, 2}, 1).OnComplete([&] { completed = true; });
    // Disposed before a single frame has run, so the tween must disappear without completing or
    // touching the object in the 2 s that follow.
    obj->Dispose();
    Run(2);
    EXPECT_FALSE(completed);
    EXPECT_EQ(GTween::RunningCount(), 0);

    int calls = 0;
    GTween::DelayedCall(0.3f).OnComplete([&] { ++calls; });
    Timers::CallLater(0.3f, [&] { ++calls; });
    // A count of 0 repeats until the timer is removed.
    int repeating = Timers::Add(0.1f, 0, [&] { ++calls; });
    Run(0.25f);
    EXPECT_EQ(calls, 2); // the repeating timer twice
    Run(0.1f);
    // By 0.35 s the repeating timer has fired a third time, and the delayed call and the one-shot
    // timer, both due at 0.3 s, have each added one.
    EXPECT_EQ(calls, 5);
    Timers::Remove(repeating);
    Run(1);
    EXPECT_EQ(calls, 5);
}

} // namespace
} // namespace kb::ui::test
