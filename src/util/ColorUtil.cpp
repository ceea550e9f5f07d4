/*
 * Reads colour text by filtering out "#", then decoding four digit pairs through HexDigit, with
 * one failure flag that leads to a logged white.
 */
#include "util/ColorUtil.h"

#include <string>

#include "util/LogUtil.h"

namespace Kestro {
int ColorUtil::HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

Color ColorUtil::HexToColor(std::string_view text) {
    std::string hex;
    for (char c : text)
        if (c != '#')
            hex.push_back(c);
    if (hex.size() <= 7)
        hex += "ff";
    float channel[4];
    // Digits past the eighth are never read. The first bad digit clears ok and ends the loop, so
    // the channels, which start uninitialised, are used only once all four are set.
    bool ok = hex.size() >= 8;
    for (int i = 0; ok && i < 4; ++i) {
        int hi = HexDigit(hex[static_cast<size_t>(2 * i)]);
        int lo = HexDigit(hex[static_cast<size_t>(2 * i + 1)]);
        // "80" gives 8 * 16 + 0 = 128, and 128 / 255 is about 0.502.
        if (hi < 0 || lo < 0)
            ok = false;
        else
            channel[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    if (!ok) {
        LogUtil::LogErrorFormat("ColorUtil.HexToColor: \"{0}\" is not a colour", text);
        return Color::White();
    }
    return Color{channel[0], channel[1], channel[2], channel[3]};
}

} // namespace Kestro
