/*
 * Does calendar arithmetic, formatting and ISO 8601 parsing on one millisecond count since
 * 1970-01-01 00:00. Date fields are worked out on demand through DayOf and CivilFromDays, clock
 * fields through TimeOfDayMillis, and DaysFromCivil leads back from a date to the count. The count
 * carries no zone: it may hold local or UTC time, and the caller has to know which. Only the Clock
 * calls bring in the current time and the zone offset.
 */
#include "util/DateTime.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <stdexcept>

#include <fmt/format.h>

#include "util/Clock.h"

namespace Kestro {
namespace {

// FromStampMillis clamps to these two bounds, which keeps its years within 1 to 9999.
constexpr int64_t kMin = -62135596800000; // 0001-01-01 00:00:00.000
constexpr int64_t kMax = 253402300799999; // 9999-12-31 23:59:59.999

// Rounds toward negative infinity, where plain division rounds toward zero: for -1 and 1000 the
// quotient 0 is lowered by one to -1. Instants before 1970 depend on this.
int64_t FloorDiv(int64_t a, int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}
// For a positive b the result lies in 0 to b - 1: -1 modulo one day is 86399999, the last
// millisecond of the previous day.
int64_t FloorMod(int64_t a, int64_t b) {
    return a - FloorDiv(a, b) * b;
}

namespace chr = std::chrono;

// The calendar day of a millisecond count (days before 1970 round down, not toward zero).
chr::sys_days DayOf(int64_t millis) {
    return chr::floor<chr::days>(chr::sys_time<chr::milliseconds>(chr::milliseconds(millis)));
}

// Days from 1970-01-01 to y-m-d in the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Nothing is rejected here, so callers must pass a date that exists.
    return chr::sys_days(chr::year(static_cast<int>(y)) / chr::month(m) / chr::day(d))
        .time_since_epoch()
        .count();
}

// month runs from 1 to 12, so the name tables are indexed with month - 1.
struct Civil {
    int year;
    int month;
    int day;
};

Civil CivilFromDays(chr::sys_days days) {
    const chr::year_month_day ymd(days);
    return Civil{static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                 static_cast<int>(static_cast<unsigned>(ymd.day()))};
}

const char* const kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
const char* const kDayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};

std::string OffsetText(int64_t offsetSeconds) {
    // The sign is taken off first because the remainder of a negative number would be negative as
    // well. -19800 becomes 330 minutes and prints as "-05:30"; odd seconds are dropped.
    char sign = offsetSeconds < 0 ? '-' : '+';
    int64_t a = offsetSeconds < 0 ? -offsetSeconds : offsetSeconds;
    int64_t minutes = a / 60;
    return fmt::format("{}{:02d}:{:02d}", sign, minutes / 60, minutes % 60);
}

// The zone offset in force at a local wall-clock instant (a local time maps back to UTC through the
// offset it is itself in, so one refinement settles it except inside a transition).
int64_t OffsetAtLocal(int64_t localMillis) {
    // Suppose the offset goes from +1 to +2 hours at 01:00 UTC. For local 01:30 the first lookup
    // reads the time as UTC and finds +2; the second asks at 23:30 UTC the day before and finds
    // the right +1.
    int64_t localSec = FloorDiv(localMillis, 1000);
    int64_t guess = Clock::LocalOffsetSeconds(localSec);
    return Clock::LocalOffsetSeconds(localSec - guess);
}

} // namespace

bool DateTime::IsLeapYear(int year) {
    return chr::year(year).is_leap();
}

int DateTime::DaysInMonth(int year, int month) {
    // A month out of range has 0 days, so no day can pass IsValid with it.
    if (month < 1 || month > 12)
        return 0;
    const chr::year_month_day_last last(chr::year(year),
                                        chr::month_day_last(chr::month(static_cast<unsigned>(month))));
    return static_cast<int>(static_cast<unsigned>(last.day()));
}

// Hour 24 and second 60 are refused, so end-of-day "24:00" and leap seconds do not count as valid.
bool DateTime::IsValid(int year, int month, int day, int hour, int minute, int second, int millisecond) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysInMonth(year, month) && hour >= 0 && hour < 24 && minute >= 0 && minute < 60 &&
           second >= 0 && second < 60 && millisecond >= 0 && millisecond < 1000;
}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, int millisecond) {
    if (!IsValid(year, month, day, hour, minute, second, millisecond))
        throw std::out_of_range(fmt::format("no such date and time: {}-{}-{} {}:{}:{}.{}", year, month, day,
                                            hour, minute, second, millisecond));
    // Whole days plus the time within the day: 1970-01-02 01:00 gives 86400000 + 3600000 =
    // 90000000.
    millis_ = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * kMillisPerDay +
              ((hour * 60 + minute) * 60 + second) * kMillisPerSecond + millisecond;
}

int64_t DateTime::SatAdd(int64_t a, int64_t b) {
    int64_t r;
    // A sum can overflow only when both operands have the same sign, so the sign of b alone tells
    // which limit to return.
    if (__builtin_add_overflow(a, b, &r))
        return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return r;
}

int64_t DateTime::SatMul(int64_t a, int64_t b) {
    int64_t r;
    // An overflowing product has no zero factor, so comparing the signs is enough to choose the
    // limit.
    if (__builtin_mul_overflow(a, b, &r))
        return (a < 0) != (b < 0) ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    return r;
}

DateTime DateTime::FromStampMillis(int64_t millis) {
    return DateTime(std::clamp(millis, kMin, kMax), 0);
}
DateTime DateTime::MinValue() {
    return DateTime(kMin, 0);
}
DateTime DateTime::MaxValue() {
    return DateTime(kMax, 0);
}

DateTime DateTime::Now() {
    // LocalMillis is local time counted as if it were UTC, so the field methods read local values
    // without any zone step.
    return FromStampMillis(Clock::LocalMillis());
}
DateTime DateTime::UtcNow() {
    return FromStampMillis(Clock::UtcMillis());
}
DateTime DateTime::Today() {
    return Now().Date();
}

int DateTime::Year() const {
    return CivilFromDays(DayOf(millis_)).year;
}
int DateTime::Month() const {
    return CivilFromDays(DayOf(millis_)).month;
}
int DateTime::Day() const {
    return CivilFromDays(DayOf(millis_)).day;
}
int DateTime::Hour() const {
    return static_cast<int>(TimeOfDayMillis() / 3600000);
}
int DateTime::Minute() const {
    return static_cast<int>(TimeOfDayMillis() / 60000 % 60);
}
int DateTime::Second() const {
    return static_cast<int>(TimeOfDayMillis() / 1000 % 60);
}
int DateTime::Millisecond() const {
    return static_cast<int>(TimeOfDayMillis() % 1000);
}
int64_t DateTime::TimeOfDayMillis() const {
    // The floored remainder is never negative, so the clock fields stay in range for instants
    // before 1970.
    return FloorMod(millis_, kMillisPerDay);
}
DateTime DateTime::Date() const {
    return DateTime(millis_ - TimeOfDayMillis(), 0);
}

int DateTime::DayOfYear() const {
    const chr::sys_days days = DayOf(millis_);
    // Days since 1 January of the same year, plus one: 1 February gives 31 + 1 = 32.
    const chr::sys_days newYear = chr::year_month_day(days).year() / chr::January / 1;
    return static_cast<int>((days - newYear).count()) + 1;
}

Kestro::DayOfWeek DateTime::DayOfWeek() const {
    // c_encoding counts from Sunday as 0, the order of kDayNames, which ToString indexes with this
    // value.
    return static_cast<Kestro::DayOfWeek>(chr::weekday(DayOf(millis_)).c_encoding());
}

DateTime DateTime::AddMonths(int months) const {
    Civil c = CivilFromDays(DayOf(millis_));
    // Counts months from year 0 with January as 0, in 64 bits so that a huge argument cannot
    // overflow. January 2023 minus one month is 24275, which splits into year 2022 and remainder
    // 11, December.
    int64_t total = static_cast<int64_t>(c.year) * 12 + (c.month - 1) + months;
    int64_t year = FloorDiv(total, 12);
    // Past either end the result is the bound itself, and the time of day is not kept.
    if (year < 1)
        return MinValue();
    if (year > 9999)
        return MaxValue();
    int month = static_cast<int>(FloorMod(total, 12)) + 1;
    // The day is cut to the length of the target month: 31 January 2023 plus one month is 28
    // February. Going back a month then gives 28 January, not the 31st.
    int day = std::min(c.day, DaysInMonth(static_cast<int>(year), month));
    return DateTime(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) *
                            kMillisPerDay +
                        TimeOfDayMillis(),
                    0);
}

std::string DateTime::ToString(std::string_view pattern) const {
    Civil c = CivilFromDays(DayOf(millis_));
    std::string out;
    size_t i = 0;
    // Length of the run of ch starting at i; at least 1 when ch is the current character, so the
    // main loop keeps advancing.
    auto run = [&](char ch) {
        size_t n = 0;
        while (i + n < pattern.size() && pattern[i + n] == ch)
            ++n;
        return n;
    };
    while (i < pattern.size()) {
        char ch = pattern[i];
        // Each case leaves in n the number of pattern characters it used up, and the end of the
        // loop steps over them.
        size_t n = 1;
        switch (ch) {
        case 'y':
            n = run('y');
            // The run length is the minimum width: for 2007, "y" gives 7, "yy" gives 07 and "yyyy"
            // gives 2007.
            if (n <= 2)
                out += fmt::format("{:0{}d}", c.year % 100, n);
            else
                out += fmt::format("{:0{}d}", c.year, n);
            break;
        case 'M':
            n = run('M');
            if (n >= 4)
                out += kMonthNames[c.month - 1];
            else if (n == 3)
                out += std::string_view(kMonthNames[c.month - 1]).substr(0, 3);
            else
                out += fmt::format("{:0{}d}", c.month, n);
            break;
        case 'd':
            n = run('d');
            if (n >= 4)
                out += kDayNames[static_cast<int>(DayOfWeek())];
            else if (n == 3)
                out += std::string_view(kDayNames[static_cast<int>(DayOfWeek())]).substr(0, 3);
            else
                out += fmt::format("{:0{}d}", c.day, n);
            break;
        case 'H':
            // At most two letters are taken at once and the rest of a longer run starts afresh:
            // "HHH" at nine o'clock gives "09" and then "9".
            n = std::min<size_t>(run('H'), 2);
            out += fmt::format("{:0{}d}", Hour(), n);
            break;
        case 'h':
            n = std::min<size_t>(run('h'), 2);
            // Midnight and noon both show as 12, and hour 13 shows as 1.
            out += fmt::format("{:0{}d}", Hour() % 12 == 0 ? 12 : Hour() % 12, n);
            break;
        case 'm':
            n = std::min<size_t>(run('m'), 2);
            out += fmt::format("{:0{}d}", Minute(), n);
            break;
        case 's':
            n = std::min<size_t>(run('s'), 2);
            out += fmt::format("{:0{}d}", Second(), n);
            break;
        case 'f': {
            n = std::min<size_t>(run('f'), 7);
            // Milliseconds are widened to seven digits and then cut, not rounded: 45 ms is
            // "0450000", of which "ff" prints "04".
            std::string digits = fmt::format("{:03d}0000", Millisecond());
            out += digits.substr(0, n);
            break;
        }
        case 't':
            n = std::min<size_t>(run('t'), 2);
            out += std::string_view(Hour() < 12 ? "AM" : "PM").substr(0, n);
            break;
        case '\'':
        case '"': {
            // Quoted text is copied literally. Without a closing quote the rest of the pattern is
            // taken, and n then moves i past the end, which stops the loop.
            size_t end = pattern.find(ch, i + 1);
            if (end == std::string_view::npos)
                end = pattern.size();
            out.append(pattern.substr(i + 1, end - i - 1));
            n = end - i + 1;
            break;
        }
        case '\\':
            // The next character is copied as it is, even a pattern letter; a backslash at the
            // very end prints nothing.
            if (i + 1 < pattern.size())
                out.push_back(pattern[i + 1]);
            n = 2;
            break;
        default:
            out.push_back(ch);
            break;
        }
        i += n;
    }
    return out;
}

std::string DateTime::ToIso8601(int64_t offsetSeconds) const {
    // The offset is only appended; the clock time is not shifted by it, so the value must already
    // be in that zone.
    return ToString("yyyy-MM-dd'T'HH:mm:ss.fff") + OffsetText(offsetSeconds);
}

std::string DateTime::ToIso8601Local() const {
    // Takes the value as local time. Calling this on a UTC value would label it with the wrong
    // offset.
    return ToIso8601(OffsetAtLocal(millis_));
}

std::optional<DateTime> DateTime::ParseIso8601(std::string_view t) {
    size_t i = 0;
    // Reads exactly n digits. i moves only on success, but value may already have changed on
    // failure.
    auto digits = [&](size_t n, int& value) {
        if (i + n > t.size())
            return false;
        value = 0;
        for (size_t k = 0; k < n; ++k) {
            char ch = t[i + k];
            if (ch < '0' || ch > '9')
                return false;
            value = value * 10 + (ch - '0');
        }
        i += n;
        return true;
    };
    auto expect = [&](char ch) {
        if (i < t.size() && t[i] == ch) {
            ++i;
            return true;
        }
        return false;
    };
    // The time parts start at zero, so a date alone means midnight and the seconds may be left
    // out.
    int y, mo, d, h = 0, mi = 0, s = 0, ms = 0;
    if (!digits(4, y) || !expect('-') || !digits(2, mo) || !expect('-') || !digits(2, d))
        return std::nullopt;
    // Stays empty when the text names no zone, which has to differ from an explicit offset of
    // zero.
    std::optional<int64_t> offset;
    if (i < t.size()) {
        if (!expect('T') && !expect(' '))
            return std::nullopt;
        if (!digits(2, h) || !expect(':') || !digits(2, mi))
            return std::nullopt;
        if (expect(':')) {
            if (!digits(2, s))
                return std::nullopt;
            if (expect('.')) {
                size_t start = i;
                while (i < t.size() && t[i] >= '0' && t[i] <= '9')
                    ++i;
                size_t n = i - start;
                if (n == 0 || n > 7)
                    return std::nullopt;
                std::string frac(t.substr(start, n));
                // Filling up on the right gives the digits their place value: ".5" becomes 5000000
                // ticks, or 500 ms. Digits beyond milliseconds are cut off, so ".1239" gives 123.
                frac.resize(7, '0');
                int64_t ticks = std::stoll(frac); // 100 ns units
                ms = static_cast<int>(ticks / 10000);
            }
        }
        if (expect('Z')) {
            offset = 0;
        } else if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
            int sign = t[i] == '-' ? -1 : 1;
            ++i;
            int oh, om = 0;
            if (!digits(2, oh))
                return std::nullopt;
            // Accepts "+05:30", "+0530" and "+05"; the first two give 19800 seconds.
            if (expect(':')) {
                if (!digits(2, om))
                    return std::nullopt;
            } else if (i < t.size()) {
                if (!digits(2, om))
                    return std::nullopt;
            }
            if (oh > 14 || om > 59)
                return std::nullopt;
            offset = sign * (oh * 3600 + om * 60);
        }
        // Leftover characters make the whole text invalid.
        if (i != t.size())
            return std::nullopt;
    }
    // The constructor throws on an impossible date, so checking first lets bad input come back as
    // nullopt.
    if (!IsValid(y, mo, d, h, mi, s, ms))
        return std::nullopt;
    DateTime wall(y, mo, d, h, mi, s, ms);
    if (!offset)
        return wall;
    // With an offset, the result is moved to local time: 12:00+02:00 is 10:00 UTC, and 05:00 where
    // local time is five hours behind. A text without an offset was returned above as written.
    int64_t utcMillis = wall.millis_ - *offset * kMillisPerSecond;
    return FromStampMillis(utcMillis +
                           Clock::LocalOffsetSeconds(FloorDiv(utcMillis, 1000)) * kMillisPerSecond);
}

} // namespace Kestro
