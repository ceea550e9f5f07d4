#pragma once
// Colour texts as the UI reads them.

namespace Kestro {

class ColorUtil {
public:
    // The value of one hexadecimal digit, or -1 for any other character.
    static int HexDigit(char c);
};

} // namespace Kestro
