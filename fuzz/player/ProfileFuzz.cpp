// The stored profile's decode: any text gives a profile (possibly with issues) or a refusal, never a
// crash; what was read writes back to text that reads to the same profile.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "rules/player/PlayerRecords.h"
#include "util/Clock.h"
#include "util/LogUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool setup = (Kestro::LogUtil::SetQuiet(true), Kestro::Clock::SetFixedOffsetSeconds(0), true);
    (void)setup;
    const std::string text(reinterpret_cast<const char*>(data), size);
    kb::json::ReadIssues issues;
    auto profile = kb::PrefsInfo::FromText(text, issues);
    if (!profile)
        return 0;
    const std::string once = profile->ToText();
    kb::json::ReadIssues again;
    auto reread = kb::PrefsInfo::FromText(once, again);
    if (!reread || reread->ToText() != once)
        std::abort();
    return 0;
}
