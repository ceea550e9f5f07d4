/*
 * Splits a second count into hours, minutes and seconds for a caller's pattern: 3725 gives "01",
 * "02" and "05". Hours are not wrapped into days, so 360000 gives "100".
 */
#include "util/TimeUtil.h"

#include <algorithm>

#include <fmt/format.h>

#include "util/StringUtils.h"

namespace Kestro {
namespace {
std::string D2(int64_t v) {
    return fmt::format("{:02d}", v);
}
} // namespace

std::string TimeUtil::FormatSecondToHMS(int64_t second, std::string_view timeText) {
    second = std::max<int64_t>(second, 0);
    return StringUtils::Format(timeText, {D2(second / 3600), D2(second % 3600 / 60), D2(second % 60)});
}

} // namespace Kestro
