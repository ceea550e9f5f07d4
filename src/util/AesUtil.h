#pragma once
// The game's one symmetric text cipher: AES-128-CBC with PKCS#7 padding under a key derived by MD5
// from a key text, cipher text carried as Base64. It protects the save file, the built-in and remote
// configuration texts and, when asked, web request bodies. The default key text and IV text are build
// settings (KB_AES_KEY, KB_AES_IV) and are never written to the log.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ThirdInnerSdk {

// Raised by the encryption direction for a key or IV that cannot be used.
class AesError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class AesUtil {
public:
    // The defaults: the key text (14 characters) and the IV text (16 characters).
    static const std::string& KEY();
    static const std::string& IV();

    // Text -> Base64 cipher text. An absent key or iv is replaced by its default. An empty message is
    // returned unchanged with a warning. Throws AesError when the key text is empty or the IV is not
    // 16 bytes: callers that must keep going (the save store) catch it.
    static std::string encryptWithAES(const std::string& message,
                                      std::optional<std::string_view> key = std::nullopt,
                                      std::optional<std::string_view> iv = std::nullopt);
    // Base64 cipher text -> text. Never fails to its caller: anything that is not cipher text under this
    // key and IV is returned unchanged, with an error in the log. An empty message is returned with a
    // warning.
    static std::string decryptWithAES(const std::string& message,
                                      std::optional<std::string_view> key = std::nullopt,
                                      std::optional<std::string_view> iv = std::nullopt);

    // The raw steps: password = the 16 key bytes, iv = the IV text (16 bytes). Both throw AesError.
    static std::string AESEncrypt(std::string_view text, const std::vector<uint8_t>& password,
                                  std::string_view iv);
    static std::string AESDecrypt(std::string_view text, const std::vector<uint8_t>& password,
                                  std::string_view iv);
};

} // namespace ThirdInnerSdk
