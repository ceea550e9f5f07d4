/*
 * Computes MD5 digests with nettle, in one call or piece by piece. MD5Hex builds on MD5Byte and so
 * gives "" for empty input, while an MD5Stream that was fed nothing still returns the 32 digits of
 * the empty digest.
 */
#include "util/MD5Util.h"

#include <stdexcept>

#include <cstring>

#include <nettle/md5.h>

namespace Kestro {

// state_ is a plain byte array that the stream's methods cast to md5_ctx; a larger context would
// write past its end.
static_assert(sizeof(md5_ctx) <= 128, "MD5Stream's state is too small");

std::optional<std::vector<uint8_t>> MD5Util::MD5Byte(std::optional<std::string_view> input, Encoding) {
    if (!input || input->empty())
        return std::nullopt;
    md5_ctx ctx;
    md5_init(&ctx);
    md5_update(&ctx, input->size(), reinterpret_cast<const uint8_t*>(input->data()));
    std::vector<uint8_t> digest(MD5_DIGEST_SIZE);
    md5_digest(&ctx, MD5_DIGEST_SIZE, digest.data());
    return digest;
}

MD5Stream::MD5Stream() {
    md5_init(reinterpret_cast<md5_ctx*>(state_));
}

MD5Stream::~MD5Stream() = default;

void MD5Stream::Update(const void* data, size_t size) {
    md5_update(reinterpret_cast<md5_ctx*>(state_), size, static_cast<const uint8_t*>(data));
}

std::string MD5Stream::HexDigest() {
    uint8_t digest[MD5_DIGEST_SIZE];
    // nettle resets the context after writing the digest, so the next Update begins a new one.
    md5_digest(reinterpret_cast<md5_ctx*>(state_), MD5_DIGEST_SIZE, digest);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (uint8_t b : digest) {
        out.push_back(hex[b >> 4]);
        out.push_back(hex[b & 15]);
    }
    return out;
}

std::string MD5Util::MD5Hex(std::optional<std::string_view> input) {
    auto digest = MD5Byte(input);
    if (!digest)
        return {};
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(digest->size() * 2);
    for (uint8_t b : *digest) {
        // High half first: the byte 0x3f becomes "3f".
        out.push_back(hex[b >> 4]);
        out.push_back(hex[b & 15]);
    }
    return out;
}

} // namespace Kestro
