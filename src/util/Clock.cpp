/*
 * Gives the current time in UTC or local milliseconds, from the system unless a fixed instant or
 * offset is set. LocalMillis combines the other two readers, so fixing either value changes its
 * result too. One mutex guards both fixed values.
 */
#include "util/Clock.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <mutex>

namespace Kestro {
namespace {
std::mutex g_mutex;
std::optional<int64_t> g_fixedUtc;
std::optional<int64_t> g_fixedOffset;
} // namespace

int64_t Clock::UtcMillis() {
    {
        std::lock_guard lock(g_mutex);
        if (g_fixedUtc) return *g_fixedUtc;
    }
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t Clock::LocalOffsetSeconds(int64_t utcSeconds) {
    {
        std::lock_guard lock(g_mutex);
        if (g_fixedOffset) return *g_fixedOffset;
    }
    std::time_t t = static_cast<std::time_t>(utcSeconds);
    std::tm local{};
    localtime_r(&t, &local);
    return local.tm_gmtoff;
}

int64_t Clock::LocalMillis() {
    int64_t utc = UtcMillis();
    // Rounds down to whole seconds before 1970 too: -1 ms gives -((1 + 999) / 1000) = -1, where
    // plain division would give 0.
    int64_t secs = utc >= 0 ? utc / 1000 : -((-utc + 999) / 1000);
    return utc + LocalOffsetSeconds(secs) * 1000;
}

void Clock::SetFixedUtcMillis(std::optional<int64_t> utcMillis) {
    std::lock_guard lock(g_mutex);
    g_fixedUtc = utcMillis;
}

void Clock::AdvanceMillis(int64_t millis) {
    std::lock_guard lock(g_mutex);
    if (!g_fixedUtc) {
        using namespace std::chrono;
        // Advancing a running clock first freezes it at the real time. UtcMillis cannot be called
        // here, since it locks the mutex already held.
        g_fixedUtc = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    }
    *g_fixedUtc += millis;
}

void Clock::SetFixedOffsetSeconds(std::optional<int64_t> offsetSeconds) {
    std::lock_guard lock(g_mutex);
    g_fixedOffset = offsetSeconds;
}

void Clock::Reset() {
    std::lock_guard lock(g_mutex);
    g_fixedUtc.reset();
    g_fixedOffset.reset();
}

} // namespace Kestro
