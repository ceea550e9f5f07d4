/*
 * Turns clock readings into stamps, day boundaries and display texts. A reading in milliseconds is
 * cut into days by FloorDiv or turned into seconds by RoundHalfEvenDiv, and the count-down
 * functions split a number of seconds and hand the parts to StringUtils::Format. Nothing is stored
 * here, so two calls can see different times; a function that needs one moment twice reads the
 * clock once.
 */
#include "util/TimeUtil.h"

#include <algorithm>
#include <ctime>
#include <limits>

#include <fmt/format.h>

#include "util/Clock.h"
#include "util/LogUtil.h"
#include "util/StringUtils.h"

namespace Kestro {
namespace {
constexpr int64_t kDayMs = DateTime::kMillisPerDay;

// C++ division truncates towards zero, which would put times before 1970 in the wrong day or
// second. One is taken off when the signs differ and a remainder is left: FloorDiv(-1, 1000) is
// -1, not 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

std::string D2(int64_t v) { return fmt::format("{:02d}", v); }
} // namespace

int64_t TimeUtil::RoundHalfEvenDiv(int64_t num, int64_t den) {
    int64_t q = FloorDiv(num, den);
    int64_t r = num - q * den; // 0 <= r < den
    // The remainder is never negative, so one test serves both signs: 1500 / 1000 gives 2, 2500 /
    // 1000 gives 2, and -1500 / 1000 starts at -2 and stays there.
    if (2 * r > den || (2 * r == den && (q & 1) != 0)) ++q;
    return q;
}

int64_t TimeUtil::CurrentSeconds() { return RoundHalfEvenDiv(Clock::LocalMillis(), 1000); }
int64_t TimeUtil::CurrentMilliseconds() { return Clock::LocalMillis(); }

int64_t TimeUtil::GetZeroSecondsByNow() { return FloorDiv(Clock::LocalMillis(), kDayMs) * 86400; }

int64_t TimeUtil::GetTotalSecondNow() {
    int64_t local = Clock::LocalMillis();
    // Rounding can reach the full day: from 86399500 ms after midnight this returns 86400, not
    // 86399.
    return RoundHalfEvenDiv(local - FloorDiv(local, kDayMs) * kDayMs, 1000);
}

int64_t TimeUtil::GetTotalLeftSecondNow() {
    int64_t local = Clock::LocalMillis();
    return RoundHalfEvenDiv((FloorDiv(local, kDayMs) + 1) * kDayMs - local, 1000);
}

int64_t TimeUtil::GetZeroMillisecondsByUtcNow() { return FloorDiv(Clock::UtcMillis(), kDayMs) * kDayMs; }
int64_t TimeUtil::GetTimeStampByUtcNow() { return RoundHalfEvenDiv(Clock::UtcMillis(), 1000); }
int64_t TimeUtil::GetMillisecondsByUtcNow() { return Clock::UtcMillis(); }
std::string TimeUtil::GetTimeStampStrByUtcNow() { return std::to_string(GetTimeStampByUtcNow()); }

int64_t TimeUtil::GetTimeStampByDateTime(const DateTime& time) { return RoundHalfEvenDiv(time.StampMillis(), 1000); }

DateTime TimeUtil::GetDateTimeByTimeStamp(int64_t timeStamp, bool isMilliseconds) {
    int64_t ms = timeStamp;
    if (!isMilliseconds) {
        // Beyond this bound the multiplication by 1000 would overflow, so the stamp is answered
        // with the nearest end of the DateTime range instead.
        constexpr int64_t lim = std::numeric_limits<int64_t>::max() / 1000;
        if (timeStamp > lim || timeStamp < -lim) {
            LogUtil::LogErrorFormat("TimeUtil.GetDateTimeByTimeStamp: time stamp {0} is out of range", timeStamp);
            return timeStamp > 0 ? DateTime::MaxValue() : DateTime::MinValue();
        }
        ms = timeStamp * 1000;
    }
    DateTime t = DateTime::FromStampMillis(ms);
    // Reading the stamp back shows whether the date could hold it; a difference means that t is
    // not the time asked for.
    if (t.StampMillis() != ms)
        LogUtil::LogErrorFormat("TimeUtil.GetDateTimeByTimeStamp: time stamp {0} is out of range", timeStamp);
    return t;
}

std::string TimeUtil::TodayYYYYMMDD() { return DateTime::Today().ToString("yyyy-MMMM-dd"); }

std::string TimeUtil::FormatSecondToHMS(int64_t second, std::string_view timeText) {
    second = std::max<int64_t>(second, 0);
    // Hours are not wrapped into days: 3725 gives 01, 02, 05, and 90000 gives 25, 00, 00.
    return StringUtils::Format(timeText, {D2(second / 3600), D2(second % 3600 / 60), D2(second % 60)});
}

std::string TimeUtil::FormatSecondToHM(int64_t second, std::string_view timeText) {
    second = std::max<int64_t>(second, 0);
    return StringUtils::Format(timeText, {D2(second / 3600), D2(second % 3600 / 60)});
}

std::string TimeUtil::FormatSecondToDHM(int64_t second, std::string_view timeText) {
    second = std::max<int64_t>(second, 0);
    // Left-over seconds are dropped, not rounded: 93784 gives 01, 02, 03 and loses 4 seconds.
    return StringUtils::Format(timeText, {D2(second / 86400), D2(second % 86400 / 3600), D2(second % 3600 / 60)});
}

std::string TimeUtil::FormatSecondToMMSS(int64_t second, std::string_view timeText) {
    second = std::max<int64_t>(second, 0);
    return StringUtils::Format(timeText, {D2(second / 60), D2(second % 60)});
}

std::string TimeUtil::GetTimeStrToMMSS(int64_t time) {
    time = std::max<int64_t>(time, 0);
    // Only the first number can grow past one digit: 6000 gives "100:00".
    return fmt::format("{0}{1}:{2}{3}", time / 600, time % 600 / 60, time % 600 % 60 / 10, time % 600 % 60 % 10);
}

std::string TimeUtil::FormatLocalNow(const char* pattern) {
    int64_t local = Clock::LocalMillis();
    std::time_t secs = static_cast<std::time_t>(FloorDiv(local, 1000));
    std::tm tm{};
    // The reading already is local time, so it is split as if it were UTC; localtime_r would apply
    // the zone a second time.
    gmtime_r(&secs, &tm);
    char buf[128];
    // strftime returns 0 when the text does not fit and leaves the buffer unspecified, so the
    // string is built from n and comes out empty.
    size_t n = std::strftime(buf, sizeof buf, pattern, &tm);
    return std::string(buf, n);
}

std::string TimeUtil::LocalMillisText() {
    int64_t local = Clock::LocalMillis();
    // Keeps the result in 0..999 for times before 1970 too, in step with FloorDiv: -1 gives 999.
    int64_t ms = ((local % 1000) + 1000) % 1000;
    return fmt::format("{:03d}", ms);
}

} // namespace Kestro
