#include "util/Base64.h"

#include <openssl/evp.h>

namespace Kestro {

std::string Base64::Encode(const uint8_t* data, size_t size) {
    if (size == 0)
        return {};
    std::string out(4 * ((size + 2) / 3), '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(size));
    out.resize(static_cast<size_t>(n));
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
    if (text.empty())
        return std::vector<uint8_t>{};
    if (text.size() % 4 != 0)
        return std::nullopt;
    // EVP_DecodeBlock counts padding as zero bytes and is lenient about stray characters, so the text
    // is checked here first and the padding taken off afterwards.
    size_t pad = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                     c == '/';
        if (c == '=') {
            if (i + 2 < text.size())
                return std::nullopt;
            ++pad;
        } else if (!alpha || pad > 0) {
            return std::nullopt;
        }
    }
    std::vector<uint8_t> out(text.size() / 4 * 3);
    int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                            static_cast<int>(text.size()));
    if (n < 0 || static_cast<size_t>(n) < pad)
        return std::nullopt;
    out.resize(static_cast<size_t>(n) - pad);
    return out;
}

} // namespace Kestro
