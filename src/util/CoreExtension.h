#pragma once
// Text helpers used all over the game.
#include <optional>
#include <string_view>
#include <vector>

namespace Kestro {

class CoreExtension {
public:
    // True for an absent or empty text.
    static bool IsNullOrEmpty(std::optional<std::string_view> text) { return !text || text->empty(); }
    // The pieces of text split at any of the separator characters (empty pieces kept), each read as a
    // decimal integer with optional sign and surrounding white space; a piece that is not a number
    // (or does not fit an int) gives 0. "1,x,3" -> 1, 0, 3; "" -> 0. An absent text gives no pieces.
    static std::vector<int> SplitIntArr(std::optional<std::string_view> text, std::string_view separator);
    // One piece as SplitIntArr reads it.
    static std::optional<int> ParseInt(std::string_view piece);
};

} // namespace Kestro
