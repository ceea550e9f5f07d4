#pragma once
// Calendar comparisons of local date-times: positions in a week, same week.
#include <cstdint>

#include "util/DateTime.h"

namespace Kestro {

class DateTimeExtension {
public:
    // Position of the date's day in a week that starts on theFirstDayOfWeek: 0..6.
    static int GetDayOfWeek(const DateTime& date, DayOfWeek theFirstDayOfWeek);
    // Calendar days from firstDate's date to secondDate's date (times of day ignored).
    static int64_t CalendarDaysBetween(const DateTime& firstDate, const DateTime& secondDate);
    // True when both dates fall in the same week, weeks starting on theFirstDayOfWeek.
    static bool IsInSameWeek(const DateTime& firstDate, const DateTime& secondDate,
                             DayOfWeek theFirstDayOfWeek);
};

} // namespace Kestro
