#pragma once
// Pins Kestro::Clock's instant and zone for one test and puts the real clock back afterwards.
#include <gtest/gtest.h>

#include "util/Clock.h"
#include "util/DateTime.h"

namespace kbtest {

class ClockFixture : public ::testing::Test {
protected:
    void TearDown() override { Kestro::Clock::Reset(); }
    // Fixes now to the given UTC date-time and the local zone to offsetSeconds east of UTC.
    static void SetNow(const Kestro::DateTime& utc, int64_t offsetSeconds) {
        Kestro::Clock::SetFixedUtcMillis(utc.StampMillis());
        Kestro::Clock::SetFixedOffsetSeconds(offsetSeconds);
    }
};

} // namespace kbtest
