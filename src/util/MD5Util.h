#pragma once
// The MD5 digest step of the text cipher's key derivation.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Kestro {

class MD5Util {
public:
    // Text encodings accepted by MD5Byte. Our strings already hold UTF-8, so its bytes are digested as
    // they stand.
    enum class Encoding { UTF8 };

    // The 16-byte MD5 digest of input's bytes in the given encoding; nothing for an absent or empty
    // input, so an empty key text can never become a key.
    static std::optional<std::vector<uint8_t>> MD5Byte(std::optional<std::string_view> input,
                                                       Encoding encode = Encoding::UTF8);
    // The digest as 32 lower-case hexadecimal digits; "" for an absent or empty input.
    static std::string MD5Hex(std::optional<std::string_view> input);
};

// An MD5 digest fed in pieces (a file read in blocks).
class MD5Stream {
public:
    MD5Stream();
    ~MD5Stream();
    MD5Stream(const MD5Stream&) = delete;
    MD5Stream& operator=(const MD5Stream&) = delete;
    void Update(const void* data, size_t size);
    // The 32 lower-case hexadecimal digits of what was fed; the stream starts over.
    std::string HexDigest();

private:
    alignas(8) unsigned char state_[128];
};

} // namespace Kestro
