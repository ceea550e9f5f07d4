/*
 * Pins down date arithmetic, text forms, week rules and countdown formatting with fixed expected
 * values. Two tests sweep long date ranges instead: one rebuilds each date from its own fields,
 * the other checks the week rule against a second way of computing it. Tests that need a current
 * time or zone set them on the clock, so their results do not depend on the machine's zone.
 */
#include <gtest/gtest.h>

#include "util/DateTime.h"
#include "util/DateTimeExtension.h"
#include "util/TimeUtil.h"

#include "util/ClockFixture.h"
#include "util/LogCapture.h"

using Kestro::DateTime;
using Kestro::DateTimeExtension;
using Kestro::DayOfWeek;
using Kestro::TimeUtil;

namespace {
constexpr int64_t kHour = 3600;
class TimeUtilClock : public kbtest::ClockFixture {};
} // namespace

TEST_F(TimeUtilClock, TodayAndNowEastAndWestOfUtc) {
    // 23:30:00.500 UTC is 07:30:00.500 next morning eight hours east.
    SetNow(DateTime(2026, 12, 23, 23, 30, 0, 500), 8 * kHour);
    EXPECT_EQ(DateTime::Today(), DateTime(2026, 12, 24));
    // Five hours west, 03:00:01 UTC on 1 January is still 22:00:01 on 31 December, so the local
    // date falls back over the year end while UtcNow ignores the offset.
    SetNow(DateTime(2027, 1, 1, 3, 0, 1, 499), -5 * kHour);
    EXPECT_EQ(DateTime::Today(), DateTime(2026, 12, 31));
    EXPECT_EQ(DateTime::Now(), DateTime(2026, 12, 31, 22, 0, 1, 499));
    EXPECT_EQ(DateTime::UtcNow(), DateTime(2027, 1, 1, 3, 0, 1, 499));
}

TEST(TimeUtil, CountDownFormats) {
    const int64_t s = 1 * 3600 + 2 * 60 + 5;
    EXPECT_EQ(TimeUtil::FormatSecondToHMS(s, "{0}:{1}:{2}"), "01:02:05");
    // Hours are not wrapped into days and may outgrow two digits.
    EXPECT_EQ(TimeUtil::FormatSecondToHMS(100 * 3600, "{0}:{1}:{2}"), "100:00:00");
    // Placeholders are chosen by index, not by position: 0 is hours, 1 minutes, 2 seconds, each
    // padded to two digits.
    EXPECT_EQ(TimeUtil::FormatSecondToHMS(59, "{2}s {1}m {0}h"), "59s 00m 00h");
    // A countdown that has run past its end shows zero, not a negative time.
    EXPECT_EQ(TimeUtil::FormatSecondToHMS(-65, "{0}:{1}:{2}"), "00:00:00");
    // A translated pattern that asks for more numbers than there are is shown as it stands and logged.
    kbtest::LogCapture log;
    EXPECT_EQ(TimeUtil::FormatSecondToHMS(65, "{0}:{1}:{2}:{3}"), "00:01:05:{3}");
    EXPECT_EQ(log.Count(Kestro::LogUtil::Level::Error), 1u);
}

TEST(DateTime, CalendarRoundTripsAndWeekdays) {
    // Every 13th day over the whole range: fields read back as built, and days advance by one weekday.
    DateTime d(1, 1, 1);
    EXPECT_EQ(d.DayOfWeek(), DayOfWeek::Monday);
    EXPECT_EQ(d, DateTime());
    int64_t n = 0;
    // Stopping at 1 December keeps the last step inside the range; AddDays stops at MaxValue,
    // which would break the weekday check.
    while (d < DateTime(9999, 12, 1)) {
        DateTime again(d.Year(), d.Month(), d.Day());
        ASSERT_EQ(again, d);
        DateTime next = d.AddDays(13);
        // Thirteen days are one week and 6 days, so the weekday number moves on by 6 modulo 7:
        // Monday is followed by Sunday.
        ASSERT_EQ(static_cast<int>(next.DayOfWeek()), (static_cast<int>(d.DayOfWeek()) + 13) % 7);
        d = next;
        ++n;
    }
    // About 3.65 million days in steps of 13 make roughly 280,900 rounds, so a loop that ended
    // early fails here.
    EXPECT_GT(n, 280000);
    EXPECT_EQ(DateTime(2026, 12, 23).DayOfWeek(), DayOfWeek::Wednesday);
    // One millisecond before 1970 gives a negative count from that epoch; rounding towards zero
    // would land on Thursday.
    EXPECT_EQ(DateTime(1969, 12, 31, 23, 59, 59, 999).DayOfWeek(), DayOfWeek::Wednesday);
    EXPECT_EQ(DateTime(1969, 12, 31, 23, 59, 59, 999).Hour(), 23);
    EXPECT_EQ(DateTime(2024, 12, 31).DayOfYear(), 366);
    // Century years are leap years only when divisible by 400, so 2000 has a 29 February and 1900
    // has none.
    EXPECT_TRUE(DateTime::IsValid(2000, 2, 29));
    EXPECT_FALSE(DateTime::IsValid(1900, 2, 29));
    EXPECT_FALSE(DateTime::IsValid(2026, 13, 1));
    EXPECT_THROW(DateTime(2026, 4, 31), std::out_of_range);
    // A day the target month lacks becomes that month's last day, and the time of day is kept.
    EXPECT_EQ(DateTime(2028, 1, 31, 10).AddMonths(1), DateTime(2028, 2, 29, 10));
    EXPECT_EQ(DateTime(2026, 3, 31).AddMonths(-13), DateTime(2025, 2, 28));
    EXPECT_EQ(DateTime::MaxValue().AddDays(1), DateTime::MaxValue());
}

TEST_F(TimeUtilClock, DateTimeTextForms) {
    DateTime t(2026, 3, 7, 14, 5, 9, 42);
    EXPECT_EQ(t.ToString("yyyy-MM-dd HH:mm:ss:fff "), "2026-03-07 14:05:09:042 ");
    EXPECT_EQ(t.ToString("yyyy-MMMM-dd"), "2026-March-07");
    // Quoted text and a character after a backslash are copied literally, so the last h is a
    // letter and not the hour; h counts to 12 and HH to 24.
    EXPECT_EQ(t.ToString("ddd d MMM yy, h:mm tt 'at' HH\\h"), "Sat 7 Mar 26, 2:05 PM at 14h");
    EXPECT_EQ(t.ToIso8601(8 * 3600), "2026-03-07T14:05:09.042+08:00");
    EXPECT_EQ(t.ToIso8601(-(3 * 3600 + 30 * 60)), "2026-03-07T14:05:09.042-03:30");

    // Two hours east for the rest of the test: 14:05:09 at +08:00 is 06:05:09 UTC and therefore
    // 08:05:09 here.
    Kestro::Clock::SetFixedOffsetSeconds(2 * 3600);
    EXPECT_EQ(t.ToIso8601Local(), "2026-03-07T14:05:09.042+02:00");
    // With a zone the value becomes local time of the clock's zone; without one it stands as it is.
    EXPECT_EQ(DateTime::ParseIso8601("2026-03-07T14:05:09.0420000+08:00"), DateTime(2026, 3, 7, 8, 5, 9, 42));
    EXPECT_EQ(DateTime::ParseIso8601("2026-03-07T23:00:00Z"), DateTime(2026, 3, 8, 1));
    EXPECT_EQ(DateTime::ParseIso8601("2026-03-07 14:05"), DateTime(2026, 3, 7, 14, 5));
    EXPECT_EQ(DateTime::ParseIso8601("2026-03-07"), DateTime(2026, 3, 7));
    EXPECT_EQ(DateTime::ParseIso8601(t.ToIso8601Local()), t);
    // Among the rejected forms are a one-digit month, a day the month lacks, hour 25, a cut-off
    // zone and eight fraction digits; seven are accepted above.
    for (const char* bad : {"", "2026-3-07", "2026-02-30", "2026-03-07T25:00", "2026-03-07T10:00+0",
                            "yesterday", "2026-03-07T10:00:00.12345678"})
        EXPECT_FALSE(DateTime::ParseIso8601(bad).has_value()) << bad;
    Kestro::Clock::Reset();
}

// The week rule against an independent one: two days share a week exactly when the days that start
// their weeks are the same day.
TEST(DateTimeExtension, SameWeekAgreesWithWeekStartsOverTwoYearEnds) {
    auto weekStart = [](DateTime d, DayOfWeek first) {
        // GetDayOfWeek gives the days since the week began, 0 to 6, so going back that many lands
        // on the week's first day.
        return d.Date().AddDays(-DateTimeExtension::GetDayOfWeek(d, first));
    };
    for (int f = 0; f < 7; ++f) {
        auto first = static_cast<DayOfWeek>(f);
        for (DateTime a(2026, 12, 1, 23, 59); a < DateTime(2028, 1, 20); a = a.AddDays(1)) {
            // Nine days each way reach past a full week, so both answers occur, with b before a as
            // well as after it.
            for (int delta = -9; delta <= 9; ++delta) {
                DateTime b = a.Date().AddDays(delta).AddMinutes(1); // times of day do not matter
                ASSERT_EQ(DateTimeExtension::IsInSameWeek(a, b, first),
                          weekStart(a, first) == weekStart(b, first))
                    << a.ToString("yyyy-MM-dd") << " " << b.ToString("yyyy-MM-dd") << " first " << f;
            }
        }
    }
}

TEST(DateTimeExtension, WeekRuleCases) {
    // With Monday first, 28 December to 3 January is one week; with Sunday first, 3 January
    // already opens the next.
    const DateTime mon(2026, 12, 28), sun(2027, 1, 3), thu(2026, 12, 31), nextMon(2027, 1, 4);
    struct Case {
        DateTime a, b;
        DayOfWeek first;
        bool same;
    } cases[] = {
        {mon, sun, DayOfWeek::Monday, true},
        {mon, sun, DayOfWeek::Sunday, false},
        {sun, mon, DayOfWeek::Monday, true},
        {thu, sun, DayOfWeek::Monday, true}, // across the year end
        {thu, sun, DayOfWeek::Sunday, false},
        {sun, nextMon, DayOfWeek::Sunday, true},
        {sun, nextMon, DayOfWeek::Monday, false},
        {mon, nextMon, DayOfWeek::Monday, false}, // seven days apart
        {mon, nextMon, DayOfWeek::Sunday, false},
        {thu, thu.AddDays(-7), DayOfWeek::Thursday, false},
        {thu.AddHours(23), thu, DayOfWeek::Friday, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DateTimeExtension::IsInSameWeek(c.a, c.b, c.first), c.same)
            << c.a.ToString("yyyy-MM-dd") << " " << c.b.ToString("yyyy-MM-dd") << " "
            << static_cast<int>(c.first);
    EXPECT_EQ(DateTimeExtension::GetDayOfWeek(mon, DayOfWeek::Monday), 0);
    EXPECT_EQ(DateTimeExtension::GetDayOfWeek(sun, DayOfWeek::Monday), 6);
    EXPECT_EQ(DateTimeExtension::GetDayOfWeek(sun, DayOfWeek::Sunday), 0);
    // Midnights crossed are counted, not full days: one minute apart gives 1, and swapping the
    // arguments flips the sign.
    EXPECT_EQ(DateTimeExtension::CalendarDaysBetween(DateTime(2026, 12, 31, 23, 59), DateTime(2027, 1, 1)),
              1);
    EXPECT_EQ(DateTimeExtension::CalendarDaysBetween(DateTime(2027, 1, 1), DateTime(2026, 12, 31, 23, 59)),
              -1);
}
