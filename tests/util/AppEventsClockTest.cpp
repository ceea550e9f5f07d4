/*
 * Checks two process-wide helpers through their static calls: a registry of hooks that run when an
 * event is raised, and a clock that can be pinned. Both hold state beyond one test, so the first
 * test clears the hooks at its start and end, and the second resets the clock before its last
 * check.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/AppEvents.h"
#include "util/Clock.h"

using Kestro::AppEvents;
using Kestro::Clock;

TEST(AppEvents, HooksRunInOrderAndMayRemoveThemselves) {
    AppEvents::Clear();
    std::vector<std::string> log;
    int self = 0;
    AppEvents::AddEndOfFrame([&] { log.push_back("a"); });
    self = AppEvents::AddEndOfFrame([&] {
        log.push_back("self");
        // A hook that removes itself while running must not make the raise skip its successor: the
        // first frame logs a, self, c and the second a, c.
        AppEvents::Remove(self);
    });
    AppEvents::AddEndOfFrame([&] { log.push_back("c"); });
    int pause = AppEvents::AddPause([&](bool p) { log.push_back(p ? "paused" : "resumed"); });
    AppEvents::AddQuit([&] { log.push_back("quit"); });
    AppEvents::RaiseEndOfFrame();
    AppEvents::RaiseEndOfFrame();
    AppEvents::RaisePause(true);
    AppEvents::Remove(pause);
    AppEvents::RaisePause(false);
    AppEvents::RaiseQuit();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "self", "c", "a", "c", "paused", "quit"}));
    AppEvents::Clear();
    AppEvents::RaiseQuit();
    EXPECT_EQ(log.size(), 7u);
}

TEST(Clock, FixedInstantAdvancesAndResets) {
    Clock::SetFixedUtcMillis(1'000'000);
    Clock::SetFixedOffsetSeconds(-3600);
    EXPECT_EQ(Clock::UtcMillis(), 1'000'000);
    EXPECT_EQ(Clock::LocalMillis(), 1'000'000 - 3'600'000);
    Clock::AdvanceMillis(1500);
    EXPECT_EQ(Clock::UtcMillis(), 1'001'500);
    Clock::SetFixedOffsetSeconds(std::nullopt); // back to the system zone, instant still fixed
    // LocalOffsetSeconds takes the instant in whole seconds, so 1'001'500 ms becomes 1001.
    EXPECT_EQ(Clock::LocalMillis() - Clock::UtcMillis(), Clock::LocalOffsetSeconds(1001) * 1000);
    Clock::Reset();
    // The real clock: well after the fixed instant above (the test does not depend on how far).
    EXPECT_GT(Clock::UtcMillis(), 1'600'000'000'000);
}
