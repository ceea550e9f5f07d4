#pragma once
// The one source of "now" for the whole game. Every reading of the wall clock (time stamps, day and
// week rules, daily values) goes through here, so tests can pin the instant and the local time zone.
#include <cstdint>
#include <optional>

namespace Kestro {

class Clock {
public:
    // Unix time (UTC) in milliseconds.
    static int64_t UtcMillis();
    // Offset of local time from UTC, in seconds, at the given Unix second (east of UTC is positive).
    static int64_t LocalOffsetSeconds(int64_t utcSeconds);
    // Local wall-clock time taken as if it were UTC, in milliseconds.
    static int64_t LocalMillis();

    // Test controls. A fixed instant stays until changed or advanced; a fixed offset replaces the
    // system time zone. Reset() goes back to the real clock and zone.
    static void SetFixedUtcMillis(std::optional<int64_t> utcMillis);
    static void AdvanceMillis(int64_t millis);
    static void SetFixedOffsetSeconds(std::optional<int64_t> offsetSeconds);
    static void Reset();
};

} // namespace Kestro
