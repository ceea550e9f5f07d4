#include "util/DateTimeExtension.h"

namespace Kestro {

int DateTimeExtension::GetDayOfWeek(const DateTime& date, DayOfWeek theFirstDayOfWeek) {
    return (static_cast<int>(date.DayOfWeek()) - static_cast<int>(theFirstDayOfWeek) + 7) % 7;
}

int64_t DateTimeExtension::CalendarDaysBetween(const DateTime& firstDate, const DateTime& secondDate) {
    return secondDate.Date().MillisSince(firstDate.Date()) / DateTime::kMillisPerDay;
}

bool DateTimeExtension::IsInSameWeek(const DateTime& firstDate, const DateTime& secondDate,
                                     DayOfWeek theFirstDayOfWeek) {
    int64_t d = CalendarDaysBetween(firstDate, secondDate);
    if (d == 0)
        return true;
    if (d >= 7 || d <= -7)
        return false;
    // Within six days either way, the two share a week exactly when the later one does not wrap
    // round to an earlier position than the earlier one.
    bool firstNotBefore =
        GetDayOfWeek(firstDate, theFirstDayOfWeek) >= GetDayOfWeek(secondDate, theFirstDayOfWeek);
    return firstNotBefore != (d >= 0);
}

} // namespace Kestro
