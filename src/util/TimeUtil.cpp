#include "util/TimeUtil.h"

#include <ctime>

#include <fmt/format.h>

#include "util/Clock.h"

namespace Kestro {

std::string TimeUtil::FormatLocalNow(const char* pattern) {
    int64_t local = Clock::LocalMillis();
    std::time_t secs = static_cast<std::time_t>(local >= 0 ? local / 1000 : -((-local + 999) / 1000));
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char buf[128];
    size_t n = std::strftime(buf, sizeof buf, pattern, &tm);
    return std::string(buf, n);
}

std::string TimeUtil::LocalMillisText() {
    int64_t local = Clock::LocalMillis();
    int64_t ms = ((local % 1000) + 1000) % 1000;
    return fmt::format("{:03d}", ms);
}

} // namespace Kestro
