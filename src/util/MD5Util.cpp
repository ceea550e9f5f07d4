/*
 * Computes MD5 digests through OpenSSL, as raw bytes or as hexadecimal text built from them.
 */
#include "util/MD5Util.h"

#include <stdexcept>

#include <openssl/evp.h>

namespace Kestro {

std::optional<std::vector<uint8_t>> MD5Util::MD5Byte(std::optional<std::string_view> input, Encoding) {
    if (!input || input->empty())
        return std::nullopt;
    // Sized for the largest digest OpenSSL can produce, then cut to the length it reports.
    std::vector<uint8_t> digest(EVP_MAX_MD_SIZE);
    unsigned int len = 0;
    if (EVP_Digest(input->data(), input->size(), digest.data(), &len, EVP_md5(), nullptr) != 1)
        throw std::runtime_error("MD5 digest failed");
    digest.resize(len);
    return digest;
}

std::string MD5Util::MD5Hex(std::optional<std::string_view> input) {
    auto digest = MD5Byte(input);
    if (!digest)
        return {};
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(digest->size() * 2);
    // High four bits first: 0x3f becomes "3" then "f".
    for (uint8_t b : *digest) {
        out.push_back(hex[b >> 4]);
        out.push_back(hex[b & 15]);
    }
    return out;
}

} // namespace Kestro
