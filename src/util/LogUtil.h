#pragma once
// Logging to the platform log (spdlog's default logger: stderr on the desktop) at info, warning and
// error level. Formats use fmt's "{0}" placeholders.
#include <exception>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace Kestro {

class LogUtil {
public:
    static void Log(std::string_view msg);
    static void LogWarning(std::string_view msg);
    static void LogError(std::string_view msg);
    static void LogException(const std::exception& failure);

    template <class... Args> static void LogFormat(fmt::format_string<Args...> format, Args&&... args) {
        Log(fmt::format(format, std::forward<Args>(args)...));
    }
    template <class... Args>
    static void LogWarningFormat(fmt::format_string<Args...> format, Args&&... args) {
        LogWarning(fmt::format(format, std::forward<Args>(args)...));
    }
    template <class... Args> static void LogErrorFormat(fmt::format_string<Args...> format, Args&&... args) {
        LogError(fmt::format(format, std::forward<Args>(args)...));
    }

    // A secret (a device id, a player token) as the log may show it: its last four characters after
    // an ellipsis, enough to tell two apart and never enough to use one.
    static std::string Mask(std::string_view secret);
    // What the log says about bytes it must not show (a remote reply that failed to decode): their
    // length and MD5 digest, "123 bytes, md5 0123...".
    static std::string Fingerprint(std::string_view bytes);

    // Multi-line block: "yyyy-MM-dd HH:mm:ss:fff Debug <channel>," then the content's lines, written at
    // info level in chunks of 46, 45, 45, ... lines (only the first chunk carries time and channel).
    static void Log(std::string_view channel, std::string_view content);

    // Test hook: every line written goes to the sink as well (nullptr removes it).
    enum class Level { Info, Warning, Error };
    using Sink = void (*)(Level, const std::string&, void* user);
    static void SetSink(Sink sink, void* user);
    // Silences the platform log (the sink still receives lines). Used by benchmarks and fuzzers.
    static void SetQuiet(bool quiet);
};

} // namespace Kestro
