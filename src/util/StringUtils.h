#pragma once
// Text helpers: JSON sniffing, unique ids, and the "{0}"-style fill of caller-supplied patterns
// (count-down texts and localised texts are patterns chosen at run time, so fmt's compile-time
// checked formats cannot take them).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Kestro {

class StringUtils {
public:
    // False for an absent or empty text; otherwise, with spaces, line feeds and carriage returns
    // trimmed from both ends, true exactly when it starts with "{" and ends with "}", or starts with
    // "[" and ends with "]". A quick sniff, not a parse.
    static bool IsJson(std::optional<std::string_view> text);
    // A new random (version 4) UUID: 32 lower-case hexadecimal digits in groups 8-4-4-4-12.
    static std::string GetUUID();

    // Fills "{0}", "{1}", ... in pattern with args; "{{" and "}}" give single braces. A placeholder
    // with an index beyond args, or an unclosed brace, is copied as it stands and logged as an error,
    // so a bad translated pattern shows up in the log instead of ending the game.
    static std::string Format(std::string_view pattern, const std::vector<std::string>& args);

    static std::string Trim(std::string_view text, std::string_view chars = " \t\r\n");
    static std::vector<std::string> Split(std::string_view text, std::string_view separators);
};

} // namespace Kestro
