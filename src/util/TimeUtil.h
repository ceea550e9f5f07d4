#pragma once
// Time stamps and calendar helpers. Two bases live side by side: the local wall-clock stamp (local
// date and time taken as if it were UTC) for day boundaries, and true Unix time.
#include <cstdint>
#include <string>

namespace Kestro {

class TimeUtil {
public:
    // strftime-style formatting of the local wall-clock time now.
    static std::string FormatLocalNow(const char* pattern);
    // The milliseconds of the local time now, three digits.
    static std::string LocalMillisText();
};

} // namespace Kestro
