// The frame loop at rest: a frame whose picture did not change is not presented, an input draws the
// next frame, decorative motion is presented at its reduced rate, the loop may sleep only when nothing
// animates or falls due, and steps that become ready at once run in the same frame.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TempDir.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Object.h"
#include "platform/engine/Routine.h"
#include "platform/engine/UiHost.h"
#include "util/AppEvents.h"
#include "util/Loom.h"
#include "util/Timer.h"

using namespace kb::engine;

namespace {

class FrameLoop : public ::testing::Test {
protected:
    kbtest::TempDir data;
    Engine engine;
    FrameChange next = FrameChange::None; // what the fake UI reports for the coming frame
    int drawn = 0;
    void SetUp() override {
        unsetenv("KB_HEADLESS_DRAW"); // these cases watch the drawing itself
        UiHost::Clear();
        EngineConfig c;
        c.headless = true;
        c.dataDir = data.str();
        c.streamingAssetsDir = data.str();
        c.audio = false;
        ASSERT_TRUE(engine.Init(c));
        UiHost::SetRender([this](SDL_Renderer*, const ViewTransform&) { ++drawn; });
        UiHost::SetPrepare([this](const ViewTransform&) { return std::exchange(next, FrameChange::None); });
        engine.Step(1.0f / 60); // the first frame is always drawn
    }
    void TearDown() override {
        engine.Shutdown();
        UiHost::Clear();
        Kestro::AppEvents::Clear();
    }
};

TEST_F(FrameLoop, AFrameAtRestPresentsNothingAndMaySleep) {
    const uint64_t before = engine.presented();
    for (int i = 0; i < 30; ++i)
        engine.Step(1.0f / 60);
    EXPECT_EQ(engine.presented(), before);
    EXPECT_FALSE(engine.lastFramePresented());
    EXPECT_EQ(drawn, 1);
    EXPECT_DOUBLE_EQ(engine.IdleWait(), Engine::kLongestSleepSeconds) << "no fixed poll at rest";
}

// The test runs' mode: a changed frame is laid out, counted and taken as shown, but only a screenshot
// draws its pixels (and then the whole frame).
TEST(FrameLoopDrawingShotsOnly, ChangedFramesAreCountedAndOnlyAScreenshotDraws) {
    kbtest::TempDir data;
    UiHost::Clear();
    setenv("KB_HEADLESS_DRAW", "shots", 1);
    Engine engine;
    EngineConfig c;
    c.headless = true;
    c.dataDir = data.str();
    c.streamingAssetsDir = data.str();
    c.audio = false;
    ASSERT_TRUE(engine.Init(c));
    int drawn = 0, accepted = 0;
    FrameChange next = FrameChange::Changed;
    UiHost::SetRender([&](SDL_Renderer*, const ViewTransform&) { ++drawn; });
    UiHost::SetPrepare([&](const ViewTransform&) { return std::exchange(next, FrameChange::None); });
    UiHost::SetUndrawn([&] { ++accepted; });
    const uint64_t before = engine.presented();
    for (int i = 0; i < 5; ++i) {
        next = FrameChange::Changed;
        engine.Step(1.0f / 60);
    }
    engine.Step(1.0f / 60); // at rest: nothing to present
    EXPECT_EQ(engine.presented(), before + 5);
    EXPECT_EQ(accepted, 5);
    EXPECT_EQ(drawn, 0);
    const std::string shot = (data.path() / "shot.png").string();
    engine.RequestScreenshot(shot);
    engine.Step(1.0f / 60);
    EXPECT_EQ(drawn, 1);
    EXPECT_TRUE(std::filesystem::exists(shot));
    engine.Shutdown();
    UiHost::Clear();
    Kestro::AppEvents::Clear();
    setenv("KB_HEADLESS_DRAW", "shots", 1);
}

TEST_F(FrameLoop, HeadlessCountsOnlyTheStepsAWindowLoopWouldWakeFor) {
    // At rest nothing is due: a second of headless frames is no loop step at all.
    const uint64_t rest = engine.loopSteps();
    for (int i = 0; i < 60; ++i)
        engine.Step(1.0f / 60);
    EXPECT_EQ(engine.loopSteps(), rest);
    // A component asking for a frame every 0.25 s wakes the loop four times a second.
    struct Ticking : Component {
        void Update() override { Engine::WakeIn(0.25); }
    };
    auto* obj = GameObject::Create("ticking");
    obj->AddComponent<Ticking>();
    engine.Step(1.0f / 60); // the new component starts; that frame comes at once
    const uint64_t ticking = engine.loopSteps();
    for (int i = 0; i < 60; ++i)
        engine.Step(1.0f / 60);
    EXPECT_GE(engine.loopSteps() - ticking, 3u);
    EXPECT_LE(engine.loopSteps() - ticking, 5u);
    GameObject::Destroy(obj);
    // Input wakes it at once.
    engine.Step(1.0f / 60);
    const uint64_t before = engine.loopSteps();
    engine.InjectPointer({PointerEvent::Kind::Down, 0, 10, 10});
    engine.Step(1.0f / 60);
    EXPECT_EQ(engine.loopSteps(), before + 1);
}

TEST_F(FrameLoop, AChangedPictureIsPresentedAndTheNextFrameComesAtOnce) {
    next = FrameChange::Changed;
    engine.Step(1.0f / 60);
    EXPECT_TRUE(engine.lastFramePresented());
    EXPECT_EQ(engine.IdleWait(), 0.0);
}

TEST_F(FrameLoop, AnInputDrawsTheNextFrameEvenWhenNothingChanged) {
    struct Case {
        const char* what;
        std::function<void(Engine&)> inject;
    };
    const std::vector<Case> cases = {
        {"pointer down",
         [](Engine& e) {
             e.InjectPointer({PointerEvent::Kind::Down, 0, 100, 100});
         }},
        {"pointer move",
         [](Engine& e) {
             e.InjectPointer({PointerEvent::Kind::Move, 0, 120, 100});
         }},
        {"key", [](Engine& e) { e.InjectKey(SDLK_ESCAPE, true); }},
        {"text", [](Engine& e) { e.InjectText("a"); }},
    };
    for (const auto& c : cases) {
        engine.Step(1.0f / 60);
        ASSERT_FALSE(engine.lastFramePresented()) << c.what;
        const uint64_t before = engine.presented();
        c.inject(engine);
        EXPECT_GT(engine.IdleWait(), -1.0);
        EXPECT_EQ(engine.IdleWait(), 0.0) << c.what << ": a queued input never waits";
        engine.Step(1.0f / 60);
        EXPECT_EQ(engine.presented(), before + 1) << c.what;
    }
}

TEST_F(FrameLoop, AScreenshotIsDrawnEvenAtRest) {
    std::string shot = (data.path() / "rest.png").string();
    engine.RequestScreenshot(shot);
    engine.Step(1.0f / 60);
    EXPECT_TRUE(engine.lastFramePresented());
    EXPECT_TRUE(std::filesystem::exists(shot));
}

TEST_F(FrameLoop, DecorativeMotionAloneIsPresentedAtTheReducedRate) {
    // Frames with only decorative change, stepped far faster than the reduced rate: all but the
    // first within one interval are skipped, and the loop is told to wait for the next one.
    next = FrameChange::Changed;
    engine.Step(1.0f / 60);
    const uint64_t before = engine.presented();
    for (int i = 0; i < 2; ++i) {
        next = FrameChange::Decorative;
        engine.Step(1.0f / 60);
    }
    EXPECT_EQ(engine.presented(), before);
    EXPECT_GT(engine.IdleWait(), 0.0);
    EXPECT_LE(engine.IdleWait(), 1.0 / Engine::kDecorativeFps);
    // The rate is kept in frame time (a window sleeps it out; headless steps through it).
    next = FrameChange::Decorative;
    engine.Step(1.0f / Engine::kDecorativeFps);
    EXPECT_EQ(engine.presented(), before + 1);

    // The UI may name a slower rate for the motion it found.
    UiHost::SetDecorativeFps(10);
    int shown = 0;
    for (int i = 0; i < 60; ++i) {
        next = FrameChange::Decorative;
        const uint64_t p = engine.presented();
        engine.Step(1.0f / 60);
        shown += static_cast<int>(engine.presented() - p);
    }
    EXPECT_GE(shown, 9);
    EXPECT_LE(shown, 10);
}

TEST_F(FrameLoop, TheSleepEndsWhenTheNearestTimerOrQueuedActionFallsDue) {
    auto timer = Kestro::Timer::Register(0.03f, [] {});
    engine.Step(1.0f / 60); // the timer joins the manager
    EXPECT_GT(engine.IdleWait(), 0.0);
    EXPECT_LE(engine.IdleWait(), 0.03);
    timer->Cancel();
    engine.Step(1.0f / 60);
    EXPECT_DOUBLE_EQ(engine.IdleWait(), Engine::kLongestSleepSeconds);

    // A timer reporting progress needs every frame; so does an action queued for the next frame.
    auto progress = Kestro::Timer::Register(
        5.0f, [] {}, [](float) {});
    engine.Step(1.0f / 60);
    EXPECT_EQ(engine.IdleWait(), 0.0);
    progress->Cancel();
    engine.Step(1.0f / 60);
    Kestro::Loom::QueueOnMainThread([] {});
    EXPECT_EQ(engine.IdleWait(), 0.0);
    engine.Step(1.0f / 60);
    Kestro::Loom::QueueOnMainThread([] {}, 0.04f);
    EXPECT_GT(engine.IdleWait(), 0.0);
    EXPECT_LE(engine.IdleWait(), 0.04 + 1e-9);
}

TEST_F(FrameLoop, ARoutineWaitingForAFrameOrSecondsBoundsTheSleep) {
    auto frameWait = [](bool* done) -> Routine {
        co_await WaitForFrame();
        co_await WaitForFrame();
        *done = true;
    };
    bool done = false;
    RoutineRunner::Start(frameWait(&done));
    EXPECT_EQ(engine.IdleWait(), 0.0);
    engine.Step(1.0f / 60);
    engine.Step(1.0f / 60);
    EXPECT_TRUE(done);

    auto secondsWait = []() -> Routine { co_await WaitForSecondsRealtime(0.05f); };
    RoutineRunner::Start(secondsWait());
    engine.Step(1.0f / 60);
    EXPECT_GT(engine.IdleWait(), 0.0);
    EXPECT_LE(engine.IdleWait(), 0.05);
    RoutineRunner::Clear();
}

// A start-up-like chain: each link waits on a flag that a queued action of the link before sets.
Routine Chain(std::vector<int>& log) {
    std::vector<std::shared_ptr<bool>> flags;
    for (int i = 0; i < 5; ++i) {
        flags.push_back(std::make_shared<bool>(false));
        Kestro::Loom::QueueOnMainThread([flag = flags.back()] { *flag = true; });
        co_await WaitUntil([flag = flags.back().get()] { return *flag; });
        log.push_back(i);
    }
}

TEST_F(FrameLoop, StepsThatBecomeReadyRunInTheSameFrame) {
    std::vector<int> log;
    RoutineRunner::Start(Chain(log));
    engine.Step(1.0f / 60);
    EXPECT_EQ(log, (std::vector<int>{0, 1, 2, 3, 4})) << "one frame, not one frame per link";
    EXPECT_EQ(RoutineRunner::Count(), 0u);
}

} // namespace
