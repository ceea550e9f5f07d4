/*
 * Turns text into Base64 AES-128-CBC cipher text and back. The two entry points with optional
 * arguments settle the key and IV texts, derive the key bytes and hand over to the raw steps,
 * which join Crypt to the Base64 codec. Encryption pads, enciphers and then encodes; decryption
 * undoes this in reverse order. Failures travel as AesError: the encrypting entry point lets them
 * through, while the decrypting one catches them and returns its input.
 */
#include "util/AesUtil.h"

#include <cstring>
#include <memory>

#include <nettle/aes.h>
#include <nettle/cbc.h>

#include "BuildSettings.h"
#include "util/Base64.h"
#include "util/LogUtil.h"
#include "util/MD5Util.h"

namespace ThirdInnerSdk {
namespace {

// Serves as block size and also as the length demanded of both key and IV.
constexpr size_t kBlock = 16;

// AES-128-CBC with PKCS#7 padding (nettle's block functions; the padding is ours).
std::vector<uint8_t> Crypt(bool encrypt, const uint8_t* in, size_t inSize, const std::vector<uint8_t>& key,
                           std::string_view iv) {
    // nettle is not told the key length and reads 16 bytes regardless, so the size must be settled
    // first.
    if (key.size() != kBlock)
        throw AesError("AES key must be 16 bytes, got " + std::to_string(key.size()));
    if (iv.size() != kBlock)
        throw AesError("AES IV must be 16 bytes, got " + std::to_string(iv.size()));
    uint8_t chain[kBlock];
    // The CBC calls overwrite the chaining block as they go, so they get a copy and the caller's
    // IV stays as it was.
    std::memcpy(chain, iv.data(), kBlock);
    aes128_ctx ctx;
    if (encrypt) {
        // 5 bytes of input get 11 bytes of value 11. 16 bytes get a whole extra block of 16s, so
        // the decrypting side finds a pad length in the last byte whatever the input size.
        const size_t pad = kBlock - inSize % kBlock;
        std::vector<uint8_t> out(in, in + inSize);
        out.insert(out.end(), pad, static_cast<uint8_t>(pad));
        aes128_set_encrypt_key(&ctx, key.data());
        cbc_encrypt(&ctx, reinterpret_cast<nettle_cipher_func*>(aes128_encrypt), kBlock, chain, out.size(),
                    out.data(), out.data());
        return out;
    }
    if (inSize == 0 || inSize % kBlock != 0)
        throw AesError("AES decryption failed");
    std::vector<uint8_t> out(inSize);
    aes128_set_decrypt_key(&ctx, key.data());
    cbc_decrypt(&ctx, reinterpret_cast<nettle_cipher_func*>(aes128_decrypt), kBlock, chain, inSize,
                out.data(), in);
    // The last byte tells how many bytes to drop: 11 leaves 5 of a 16-byte block. Checking the
    // range first keeps the loop inside the buffer, which holds at least one block here.
    const uint8_t pad = out.back();
    bool padded = pad >= 1 && pad <= kBlock;
    for (size_t k = 0; padded && k < pad; ++k)
        padded = out[out.size() - 1 - k] == pad;
    if (!padded)
        throw AesError("bad padding (wrong key, IV or not cipher text)");
    out.resize(out.size() - pad);
    return out;
}

std::vector<uint8_t> DeriveKey(std::string_view keyText) {
    // An MD5 digest is 16 bytes long, so a key text of any length but zero fits the size Crypt
    // demands.
    auto key = Kestro::MD5Util::MD5Byte(keyText);
    if (!key)
        throw AesError("empty AES key text");
    return *key;
}

} // namespace

const std::string& AesUtil::KEY() {
    static const std::string key = kb::build::kAesKey;
    return key;
}

const std::string& AesUtil::IV() {
    static const std::string iv = kb::build::kAesIv;
    return iv;
}

std::string AesUtil::AESEncrypt(std::string_view text, const std::vector<uint8_t>& password,
                                std::string_view iv) {
    auto cipher = Crypt(true, reinterpret_cast<const uint8_t*>(text.data()), text.size(), password, iv);
    return Kestro::Base64::Encode(cipher);
}

std::string AesUtil::AESDecrypt(std::string_view text, const std::vector<uint8_t>& password,
                                std::string_view iv) {
    auto bytes = Kestro::Base64::Decode(text);
    if (!bytes)
        throw AesError("not Base64 text");
    // Base64 text holding only white space decodes to no bytes and is stopped here.
    if (bytes->empty() || bytes->size() % kBlock != 0)
        throw AesError("cipher text of " + std::to_string(bytes->size()) +
                       " bytes is not a whole number of blocks");
    auto plain = Crypt(false, bytes->data(), bytes->size(), password, iv);
    return std::string(plain.begin(), plain.end());
}

std::string AesUtil::encryptWithAES(const std::string& message, std::optional<std::string_view> key,
                                    std::optional<std::string_view> iv) {
    std::string_view keyText = key ? *key : std::string_view(KEY());
    std::string_view ivText = iv ? *iv : std::string_view(IV());
    if (message.empty()) {
        Kestro::LogUtil::LogWarning("AesUtil.encryptWithAES: empty message given for encryption");
        return message;
    }
    return AESEncrypt(message, DeriveKey(keyText), ivText);
}

std::string AesUtil::decryptWithAES(const std::string& message, std::optional<std::string_view> key,
                                    std::optional<std::string_view> iv) {
    std::string_view keyText = key ? *key : std::string_view(KEY());
    std::string_view ivText = iv ? *iv : std::string_view(IV());
    if (message.empty()) {
        Kestro::LogUtil::LogWarning("AesUtil.decryptWithAES: empty message given for decryption");
        return message;
    }
    try {
        // The key is derived inside the try, so an empty key text also ends in the message coming
        // back unchanged.
        return AESDecrypt(message, DeriveKey(keyText), ivText);
    } catch (const std::exception& e) {
        // The message may be a player's data or a whole remote reply: only its length and digest.
        Kestro::LogUtil::LogErrorFormat("AesUtil.decryptWithAES failed, message: {0}, error: {1}",
                                        Kestro::LogUtil::Fingerprint(message), e.what());
        return message;
    }
}

} // namespace ThirdInnerSdk
