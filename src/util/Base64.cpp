/*
 * Converts bytes to Base64 and back by moving 24 bits at a time between three bytes and four
 * characters. Decode first strips white space, then checks the whole text, and only then decodes,
 * so the last loop can index groups of four without tests.
 */
#include "util/Base64.h"

namespace Kestro {

std::string Base64::Encode(const uint8_t* data, size_t size) {
    if (size == 0)
        return {};
    static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve(4 * ((size + 2) / 3));
    for (size_t i = 0; i < size; i += 3) {
        // Bytes past the end count as zero, and '=' marks their places. The single byte 0xFF gives
        // v = 0xFF0000, indices 63 and 48, and so "/w==".
        const uint32_t v = static_cast<uint32_t>(data[i]) << 16 | (i + 1 < size ? data[i + 1] << 8 : 0) |
                           (i + 2 < size ? data[i + 2] : 0);
        out.push_back(kAlphabet[v >> 18 & 63]);
        out.push_back(kAlphabet[v >> 12 & 63]);
        out.push_back(i + 1 < size ? kAlphabet[v >> 6 & 63] : '=');
        out.push_back(i + 2 < size ? kAlphabet[v & 63] : '=');
    }
    return out;
}

std::optional<std::vector<uint8_t>> Base64::Decode(std::string_view input) {
    // White space anywhere is skipped, as the other readers of these texts do: a configuration value
    // pasted with a line break must still decrypt.
    std::string compact;
    compact.reserve(input.size());
    for (char c : input)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            compact.push_back(c);
    std::string_view text = compact;
    // Empty input is valid and gives an empty vector, which callers can tell from the nullopt of a
    // malformed text.
    if (text.empty())
        return std::vector<uint8_t>{};
    if (text.size() % 4 != 0)
        return std::nullopt;
    // The text is checked whole first (alphabet, padding only at the end), then decoded.
    size_t pad = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                     c == '/';
        if (c == '=') {
            // Padding may stand only in the last two places. Once one '=' has been seen, another
            // character is refused too, so "ab=c" fails.
            if (i + 2 < text.size())
                return std::nullopt;
            ++pad;
        } else if (!alpha || pad > 0) {
            return std::nullopt;
        }
    }
    if (pad > 2)
        return std::nullopt;
    auto value = [](char c) -> uint32_t {
        if (c >= 'A' && c <= 'Z')
            return static_cast<uint32_t>(c - 'A');
        if (c >= 'a' && c <= 'z')
            return static_cast<uint32_t>(c - 'a' + 26);
        if (c >= '0' && c <= '9')
            return static_cast<uint32_t>(c - '0' + 52);
        return c == '+' ? 62 : c == '/' ? 63 : 0; // '=' counts as zero bits
    };
    std::vector<uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        const uint32_t v =
            value(text[i]) << 18 | value(text[i + 1]) << 12 | value(text[i + 2]) << 6 | value(text[i + 3]);
        out.push_back(static_cast<uint8_t>(v >> 16));
        out.push_back(static_cast<uint8_t>(v >> 8));
        out.push_back(static_cast<uint8_t>(v));
    }
    // Each '=' was decoded as zero bits and left one surplus byte: "/w==" yields FF 00 00, and
    // dropping two leaves FF.
    out.resize(out.size() - pad);
    return out;
}

} // namespace Kestro
