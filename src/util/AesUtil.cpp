#include "util/AesUtil.h"

#include <memory>

#include <openssl/evp.h>

#include "BuildSettings.h"
#include "util/Base64.h"
#include "util/LogUtil.h"
#include "util/MD5Util.h"

namespace ThirdInnerSdk {
namespace {

constexpr size_t kBlock = 16;

struct CtxDeleter {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

std::vector<uint8_t> Crypt(bool encrypt, const uint8_t* in, size_t inSize, const std::vector<uint8_t>& key,
                           std::string_view iv) {
    if (key.size() != kBlock)
        throw AesError("AES key must be 16 bytes, got " + std::to_string(key.size()));
    if (iv.size() != kBlock)
        throw AesError("AES IV must be 16 bytes, got " + std::to_string(iv.size()));
    std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter> ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        throw AesError("cannot create cipher context");
    const auto* ivBytes = reinterpret_cast<const unsigned char*>(iv.data());
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key.data(), ivBytes, encrypt ? 1 : 0) != 1)
        throw AesError("cannot initialise AES-128-CBC");
    std::vector<uint8_t> out(inSize + kBlock);
    int n1 = 0, n2 = 0;
    if (EVP_CipherUpdate(ctx.get(), out.data(), &n1, in, static_cast<int>(inSize)) != 1)
        throw AesError(encrypt ? "AES encryption failed" : "AES decryption failed");
    if (EVP_CipherFinal_ex(ctx.get(), out.data() + n1, &n2) != 1)
        throw AesError(encrypt ? "AES encryption failed" : "bad padding (wrong key, IV or not cipher text)");
    out.resize(static_cast<size_t>(n1 + n2));
    return out;
}

std::vector<uint8_t> DeriveKey(std::string_view keyText) {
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
        return AESDecrypt(message, DeriveKey(keyText), ivText);
    } catch (const std::exception& e) {
        // The message may be a player's data or a whole remote reply: only its length and digest.
        Kestro::LogUtil::LogErrorFormat("AesUtil.decryptWithAES failed, message: {0}, error: {1}",
                                        Kestro::LogUtil::Fingerprint(message), e.what());
        return message;
    }
}

} // namespace ThirdInnerSdk
