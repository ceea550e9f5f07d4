#pragma once
// Count-down texts.
#include <cstdint>
#include <string>
#include <string_view>

namespace Kestro {

class TimeUtil {
public:
    // The hours, minutes and seconds of a count-down go into the caller's pattern ("{0}", "{1}", "{2}")
    // as at least two digits. A negative count shows as zero: a deadline that has passed reads
    // 00:00:00, not "-1:-5".
    static std::string FormatSecondToHMS(int64_t second, std::string_view timeText);
};

} // namespace Kestro
