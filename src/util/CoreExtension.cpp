/*
 * Reads integers out of text without throwing: SplitIntArr cuts the pieces and ParseInt decides
 * whether each one is a number.
 */
#include "util/CoreExtension.h"

#include <charconv>

namespace Kestro {

std::optional<int> CoreExtension::ParseInt(std::string_view piece) {
    const std::string_view ws = " \t\r\n\v\f";
    size_t b = piece.find_first_not_of(ws);
    if (b == std::string_view::npos)
        return std::nullopt;
    size_t e = piece.find_last_not_of(ws);
    piece = piece.substr(b, e - b + 1);
    if (!piece.empty() && piece.front() == '+')
        piece.remove_prefix(1);
    if (piece.empty() || piece.front() == '+')
        return std::nullopt;
    int value = 0;
    // from_chars stops at the first character it can't use, so ptr must reach the end: "12a"
    // parses 12 but is rejected. Overflow comes back through ec.
    auto [ptr, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    if (ec != std::errc() || ptr != piece.data() + piece.size())
        return std::nullopt;
    return value;
}

std::vector<int> CoreExtension::SplitIntArr(std::optional<std::string_view> text,
                                            std::string_view separator) {
    std::vector<int> out;
    if (!text)
        return out;
    std::string_view t = *text;
    size_t start = 0;
    while (true) {
        // An empty separator makes the whole text one piece.
        size_t pos = separator.empty() ? std::string_view::npos : t.find_first_of(separator, start);
        std::string_view piece = t.substr(start, pos == std::string_view::npos ? pos : pos - start);
        out.push_back(ParseInt(piece).value_or(0));
        if (pos == std::string_view::npos)
            break;
        // start may now equal the text's length, which substr accepts, so "1,2," ends with an
        // empty piece and gives 1, 2, 0.
        start = pos + 1;
    }
    return out;
}

} // namespace Kestro
