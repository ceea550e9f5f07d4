// The product configuration JSON: any text gives a record or a refusal with its reason; a record
// written back and read again is the same record, and every pacing tier can be asked for.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "rules/config/ProductConfig.h"
#include "util/LogUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (Kestro::LogUtil::SetQuiet(true), true);
    (void)quiet;
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto config = kb::ParseProductConfig(text, &error);
    if (!config) {
        if (error.empty())
            std::abort(); // a refusal gives its reason
        return 0;
    }
    for (float score : {-1.0f, 0.0f, 500.0f, 1e9f})
        (void)config->adConfig(score);
    const std::string once = kb::ToJson(*config).dump();
    auto again = kb::ParseProductConfig(once);
    if (!again || kb::ToJson(*again).dump() != once)
        std::abort(); // written back, read again: the same record
    return 0;
}
