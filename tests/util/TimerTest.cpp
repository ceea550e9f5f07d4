/*
 * Drives timers by hand: each test registers some, feeds frame lengths to TimerManager::Tick and
 * checks which callbacks ran and what the timer handles report. No real time passes, so the
 * outcome depends on the given frame lengths alone. A frame carries a game length and a real
 * length, and a timer counts one of the two.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "util/Timer.h"

#include "util/LogCapture.h"

using Kestro::Timer;
using Kestro::TimerManager;

namespace {
// The manager's timers are static state shared by the tests, so they are cleared on both sides of
// each one; a leftover timer would spoil ActiveCount and could call a lambda whose captured locals
// are gone.
class Timers : public ::testing::Test {
protected:
    void SetUp() override { TimerManager::Reset(); }
    void TearDown() override { TimerManager::Reset(); }
    // n frames of the given game (scaled) and real lengths.
    static void Frames(int n, float game, float real) {
        for (int i = 0; i < n; ++i)
            TimerManager::Tick(game, real);
    }
};
} // namespace

TEST_F(Timers, ScaledAndRealTimeAreCountedApart) {
    int scaled = 0, real = 0;
    // The arguments are the length in seconds, the completion callback, the update callback, then
    // the loop flag, the real-time flag and the owner.
    Timer::Register(1.0f, [&] { ++scaled; });
    Timer::Register(
        1.0f, [&] { ++real; }, {}, false, true);
    // Game time runs at half speed: after 1 s of real time only the real-time timer is due.
    Frames(4, 0.125f, 0.25f);
    EXPECT_EQ(scaled, 0);
    EXPECT_EQ(real, 1);
    Frames(4, 0.125f, 0.25f);
    EXPECT_EQ(scaled, 1);
    EXPECT_EQ(real, 1); // one-shot
    // Game time standing still (paused game) holds a scaled timer but not a real one.
    int frozen = 0, wall = 0;
    Timer::Register(0.5f, [&] { ++frozen; });
    Timer::Register(
        0.5f, [&] { ++wall; }, {}, false, true);
    Frames(10, 0.0f, 0.1f);
    EXPECT_EQ(frozen, 0);
    EXPECT_EQ(wall, 1);
    // Only the frozen timer is left, since the others have completed.
    EXPECT_EQ(TimerManager::ActiveCount(), 1u);
}

TEST_F(Timers, UpdateReportsElapsedAndRemaining) {
    std::vector<float> seen;
    auto t = Timer::Register(2.0f, {}, [&](float e) { seen.push_back(e); });
    Frames(3, 0.5f, 0.5f);
    // The update callback receives the total elapsed time, not the length of the frame.
    EXPECT_EQ(seen, (std::vector<float>{0.5f, 1.0f, 1.5f}));
    EXPECT_FLOAT_EQ(t->GetTimeElapsed(), 1.5f);
    EXPECT_FLOAT_EQ(t->GetTimeRemaining(), 0.5f);
    Frames(1, 0.5f, 0.5f);
    EXPECT_TRUE(t->isCompleted());
    EXPECT_TRUE(t->isDone());
    EXPECT_FLOAT_EQ(t->GetTimeElapsed(), 2.0f);
}

TEST_F(Timers, LoopRestartsUntilCancelled) {
    int fired = 0;
    // Declared before registering so that the callback can reach its own timer and cancel it while
    // it is firing.
    std::shared_ptr<Timer> t;
    t = Timer::Register(
        1.0f,
        [&] {
            if (++fired == 3)
                t->Cancel();
        },
        {}, true);
    // Five seconds would allow five rounds; the cancel in the third stops the rest.
    Frames(10, 0.5f, 0.5f);
    EXPECT_EQ(fired, 3);
    EXPECT_TRUE(t->isCancelled());
    EXPECT_FALSE(t->isCompleted());
    EXPECT_EQ(TimerManager::ActiveCount(), 0u);
}

TEST_F(Timers, PauseHoldsTheElapsedTime) {
    int fired = 0;
    auto t = Timer::Register(1.0f, [&] { ++fired; });
    Frames(1, 0.5f, 0.5f);
    t->Pause();
    Frames(10, 0.5f, 0.5f);
    EXPECT_TRUE(t->isPaused());
    EXPECT_EQ(fired, 0);
    EXPECT_FLOAT_EQ(t->GetTimeElapsed(), 0.5f);
    t->Resume();
    Frames(1, 0.25f, 0.25f);
    // 0.5 s before the pause and 0.25 s after it make 0.75 s, still short of the full second.
    EXPECT_EQ(fired, 0);
    EXPECT_FLOAT_EQ(t->GetTimeElapsed(), 0.75f);
    Frames(1, 0.25f, 0.25f);
    EXPECT_EQ(fired, 1);
}

TEST_F(Timers, CancelledTimerKeepsItsReadingAndNeverFires) {
    int fired = 0;
    auto t = Timer::Register(1.0f, [&] { ++fired; });
    Frames(1, 0.25f, 0.25f);
    t->Cancel();
    Frames(8, 0.5f, 0.5f);
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(t->isDone());
    EXPECT_FLOAT_EQ(t->GetTimeElapsed(), 0.25f);
}

TEST_F(Timers, DestroyedOwnerCancelsWithoutCompleting) {
    int fired = 0, updates = 0;
    auto owner = std::make_shared<int>(1);
    // The timer must not keep its owner alive: the reset below drops the last shared pointer, and
    // the timer has to notice.
    auto t = Timer::Register(
        1.0f, [&] { ++fired; }, [&](float) { ++updates; }, false, false, owner);
    Frames(1, 0.5f, 0.5f);
    EXPECT_EQ(updates, 1);
    owner.reset();
    EXPECT_TRUE(t->isOwnerDestroyed());
    Frames(4, 0.5f, 0.5f);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(updates, 1);
    EXPECT_TRUE(t->isDone());
    EXPECT_FALSE(t->isCompleted());

    // An owner already gone when the timer is registered.
    std::weak_ptr<int> gone;
    {
        auto o = std::make_shared<int>(2);
        gone = o;
    }
    // A length of zero would be due on the first tick, so this shows that the owner is checked
    // before firing.
    Timer::Register(
        0.0f, [&] { ++fired; }, {}, false, false, gone);
    Frames(2, 0.5f, 0.5f);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(TimerManager::ActiveCount(), 0u);
}

TEST_F(Timers, RegisteredDuringATickJoinsTheNext) {
    int inner = 0, outer = 0;
    Timer::Register(0.5f, [&] {
        ++outer;
        // The inner timer is as long as one frame, so it would fire on the first frame if it
        // joined the running tick.
        Timer::Register(0.5f, [&] { ++inner; });
    });
    Frames(1, 0.5f, 0.5f);
    EXPECT_EQ(outer, 1);
    EXPECT_EQ(inner, 0);
    Frames(1, 0.5f, 0.5f);
    EXPECT_EQ(inner, 1);
}

TEST_F(Timers, AFailingCallbackIsLoggedAndCountsAsDone) {
    kbtest::LogCapture log;
    int after = 0, calls = 0;
    auto bad = Timer::Register(0.5f, [&] {
        ++calls;
        throw std::runtime_error("bad callback");
    });
    Timer::Register(0.5f, [&] { ++after; });
    Frames(3, 0.5f, 0.5f);
    EXPECT_EQ(calls, 1); // not fired again on later frames
    EXPECT_TRUE(bad->isCompleted());
    EXPECT_EQ(after, 1); // the timers after it still ran
    EXPECT_EQ(log.Count(Kestro::LogUtil::Level::Error), 1u);
    EXPECT_TRUE(log.Contains("bad callback"));
}
