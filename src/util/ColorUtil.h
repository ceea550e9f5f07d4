#pragma once
// Colours as the UI uses them: four channels from 0 to 1.
#include <string_view>

namespace Kestro {

struct Color {
    float r = 0, g = 0, b = 0, a = 0;
    static constexpr Color White() { return {1, 1, 1, 1}; }
    bool operator==(const Color&) const = default;
};

class ColorUtil {
public:
    // "#rrggbb" or "#rrggbbaa" (every "#" is dropped; a text of at most 7 characters gets "ff" for an
    // opaque alpha). A text that is too short or holds a non-hexadecimal digit is logged and gives white,
    // so a bad colour in a table leaves a view untinted instead of ending the game.
    static Color HexToColor(std::string_view text);
    // The value of one hexadecimal digit, or -1 for any other character.
    static int HexDigit(char c);
};

} // namespace Kestro
