// The `--script` language: any text gives a script or a refusal naming a line, never a crash; every
// command of a script that parses carries its line and sound numbers.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/engine/ScriptRunner.h"
#include "util/LogUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (Kestro::LogUtil::SetQuiet(true), true);
    (void)quiet;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto script = kb::engine::Script::Parse(text, &error);
    if (!script) {
        if (error.rfind("line ", 0) != 0)
            std::abort(); // a refusal names its line
        return 0;
    }
    for (const auto& c : script->commands) {
        if (c.line < 1)
            std::abort();
        if (!std::isfinite(c.seconds) || c.seconds < 0)
            std::abort();
        for (float v : {c.x1, c.y1, c.x2, c.y2})
            if (!std::isfinite(v))
                std::abort();
    }
    return 0;
}
