#pragma once
// Base64 in the standard alphabet with "=" padding and no line breaks, the form every encrypted text
// of the game travels in.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Kestro {

class Base64 {
public:
    static std::string Encode(const uint8_t* data, size_t size);
    static std::string Encode(const std::vector<uint8_t>& bytes) {
        return Encode(bytes.data(), bytes.size());
    }
    static std::string Encode(std::string_view bytes) {
        return Encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    // Nothing when the text is not Base64 (wrong length, a character outside the alphabet, padding
    // anywhere but at the end). Spaces, tabs and line breaks are skipped wherever they are.
    static std::optional<std::vector<uint8_t>> Decode(std::string_view text);
};

} // namespace Kestro
