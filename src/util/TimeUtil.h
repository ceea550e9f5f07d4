#pragma once
// Time stamps, day boundaries and count-down texts. Two bases live side by side and must not be mixed:
// the local wall-clock stamp (the local date and time taken as if it were UTC, counted from
// 1970-01-01 00:00:00), used for the day boundaries of daily features, and true Unix time (UTC).
// Every reading of "now" comes from Kestro::Clock. Fractional seconds become whole seconds by rounding
// to the nearest, ties to even.
#include <cstdint>
#include <string>
#include <string_view>

#include "util/DateTime.h"

namespace Kestro {

class TimeUtil {
public:
    // Local wall-clock stamp of now.
    static int64_t CurrentSeconds();
    static int64_t CurrentMilliseconds();
    static int64_t CurrentMillieconds() { return CurrentMilliseconds(); }
    // Local wall-clock stamp, in seconds, of today's local midnight.
    static int64_t GetZeroSecondsByNow();
    // Seconds since today's local midnight, and left until the next one.
    static int64_t GetTotalSecondNow();
    static int64_t GetTotalLeftSecondNow();
    // Unix stamp, in milliseconds, of today's UTC midnight.
    static int64_t GetZeroMillisecondsByUtcNow();
    // Unix time of now.
    static int64_t GetTimeStampByUtcNow();
    static int64_t GetMillisecondsByUtcNow();
    static std::string GetTimeStampStrByUtcNow();
    // Seconds from 1970-01-01 00:00:00 to time, taking its wall-clock reading as it stands.
    static int64_t GetTimeStampByDateTime(const DateTime& time);
    // 1970-01-01 00:00:00 plus timeStamp seconds (or milliseconds), clamped to years 1..9999.
    static DateTime GetDateTimeByTimeStamp(int64_t timeStamp, bool isMilliseconds = false);
    // Today in the pattern "yyyy-MMMM-dd", e.g. "2026-December-23".
    static std::string TodayYYYYMMDD();

    // Count-down texts: the numbers go into the caller's pattern ("{0}", "{1}", "{2}") as at least two
    // digits. A negative count shows as zero: a deadline that has passed reads 00:00, not "-1:-5".
    static std::string FormatSecondToHMS(int64_t second, std::string_view timeText);
    static std::string FormatSecondToHM(int64_t second, std::string_view timeText);
    static std::string FormatSecondToDHM(int64_t second, std::string_view timeText);
    static std::string FormatSecondToMMSS(int64_t second, std::string_view timeText);
    // "m m:s s" as four single digits (the first counts ten-minute blocks), e.g. 754 -> "12:34".
    static std::string GetTimeStrToMMSS(int64_t time);

    // Integer division of a fractional count rounded to the nearest, ties to even (den > 0).
    static int64_t RoundHalfEvenDiv(int64_t num, int64_t den);

    // strftime-style formatting of the local wall-clock time now.
    static std::string FormatLocalNow(const char* pattern);
    // The milliseconds of the local time now, three digits.
    static std::string LocalMillisText();
};

} // namespace Kestro
