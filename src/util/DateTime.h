#pragma once
// A calendar date and time of day without a time zone, to the millisecond, years 1 to 9999. The game
// uses it for local wall-clock values ("today", the day a daily value was set, a high score's date):
// the value is what a clock on the wall shows, so day, week and month rules compare it directly.
// Now() and Today() read Kestro::Clock, so tests can pin both the instant and the zone.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Kestro {

// Day of week numbering: Sunday 0 to Saturday 6.
enum class DayOfWeek : int {
    Sunday = 0,
    Monday = 1,
    Tuesday = 2,
    Wednesday = 3,
    Thursday = 4,
    Friday = 5,
    Saturday = 6
};

class DateTime {
public:
    static constexpr int64_t kMillisPerSecond = 1000;
    static constexpr int64_t kMillisPerDay = 86400 * kMillisPerSecond;

    // 0001-01-01 00:00:00, the "never set" value.
    DateTime() = default;
    // Throws std::out_of_range for a date or time that does not exist.
    DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int millisecond = 0);

    static bool IsValid(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                        int millisecond = 0);
    static bool IsLeapYear(int year);
    static int DaysInMonth(int year, int month);

    // The value whose wall-clock reading is `millis` after 1970-01-01 00:00:00, clamped to the range.
    static DateTime FromStampMillis(int64_t millis);
    static DateTime MinValue();
    static DateTime MaxValue();

    // Local time now, UTC now, and today's local midnight.
    static DateTime Now();
    static DateTime UtcNow();
    static DateTime Today();

    // Milliseconds from 1970-01-01 00:00:00 to this value (negative before it).
    int64_t StampMillis() const { return millis_; }

    int Year() const;
    int Month() const; // 1..12
    int Day() const;   // 1..31
    int Hour() const;
    int Minute() const;
    int Second() const;
    int Millisecond() const;
    int DayOfYear() const; // 1..366
    Kestro::DayOfWeek DayOfWeek() const;
    // The same day at 00:00:00.000.
    DateTime Date() const;
    int64_t TimeOfDayMillis() const;

    DateTime AddMilliseconds(int64_t ms) const { return FromStampMillis(SatAdd(millis_, ms)); }
    DateTime AddMinutes(int64_t m) const { return AddMilliseconds(SatMul(m, 60 * kMillisPerSecond)); }
    DateTime AddHours(int64_t h) const { return AddMilliseconds(SatMul(h, 3600 * kMillisPerSecond)); }
    DateTime AddDays(int64_t d) const { return AddMilliseconds(SatMul(d, kMillisPerDay)); }
    // Calendar months; the day is cut to the last day of a shorter month (Jan 31 + 1 month
    // = Feb 28 or 29).
    DateTime AddMonths(int months) const;

    // Milliseconds from `other` to this value.
    int64_t MillisSince(const DateTime& other) const { return millis_ - other.millis_; }

    auto operator<=>(const DateTime&) const = default;

    // Custom format patterns as the game's texts use them: yyyy yy MMMM MMM MM M dddd ddd dd d HH H
    // hh h mm m ss s fff ff f tt, text in '...' or "..." and \x taken literally, anything else copied.
    // Month and day names are English.
    std::string ToString(std::string_view pattern) const;
    // "yyyy-MM-ddTHH:mm:ss.fff" followed by the local zone's offset at this value, e.g. "+08:00".
    std::string ToIso8601Local() const;
    // "yyyy-MM-ddTHH:mm:ss.fff" followed by the given offset.
    std::string ToIso8601(int64_t offsetSeconds) const;
    // Reads "yyyy-MM-dd", optionally followed by "T" or " " and "HH:mm", ":ss", a fraction of up to 7
    // digits and a zone ("Z", "+HH:mm", "+HHmm", "+HH"). A value with a zone is turned into local
    // wall-clock time of the Kestro::Clock zone; one without is taken as it stands. Nothing for any
    // other text.
    static std::optional<DateTime> ParseIso8601(std::string_view text);

private:
    explicit DateTime(int64_t millis, int) : millis_(millis) {}
    static int64_t SatAdd(int64_t a, int64_t b);
    static int64_t SatMul(int64_t a, int64_t b);

    int64_t millis_ = -62135596800000; // 0001-01-01
};

} // namespace Kestro
