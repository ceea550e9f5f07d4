#pragma once
// The save store's text transforms: the JSON writer/reader and the file cipher. PrefsHelper::Init
// installs Helper as both; until then the store writes plain JSON through BuiltInJson.
#include <memory>
#include <string>

#include "rules/player/JsonRead.h"
#include "rules/player/PrefsModel.h"

namespace Kestro::Prefs {

class IDataEncryption {
public:
    virtual ~IDataEncryption() = default;
    virtual std::string Encode(const std::string& text) = 0;
    virtual std::string Decode(const std::string& text) = 0;
};

// The store's records are converted to and from kb::json::Json by their own to_json/from_json; this
// turns that tree into text and back.
class IJsonHelper {
public:
    virtual ~IJsonHelper() = default;
    virtual std::string ToJson(const kb::json::Json& obj, const char* typeName) = 0;
    // The store itself, written without a tree: it is re-encoded at every change.
    virtual std::string ToJson(const PrefsModel& model) = 0;
    // Throws nlohmann::json::exception for text that is not JSON.
    virtual kb::json::Json ToObject(const std::string& text) = 0;
};

// The engine's simple JSON writer: used only before PrefsHelper::Init, and says so in the log.
class BuiltInJson : public IJsonHelper {
public:
    std::string ToJson(const kb::json::Json& obj, const char* typeName) override;
    std::string ToJson(const PrefsModel& model) override;
    kb::json::Json ToObject(const std::string& text) override;
};

class PrefsHelper {
public:
    class Helper : public IDataEncryption, public IJsonHelper {
    public:
        // Text beginning with "{" is encrypted (AES, Base64); anything else, or a failure, passes
        // unchanged.
        std::string Encode(const std::string& text) override;
        // Text not beginning with "{" is decrypted; a plain JSON file is read as it stands. A text
        // that does not decrypt comes back unchanged.
        std::string Decode(const std::string& text) override;
        std::string ToJson(const kb::json::Json& obj, const char* typeName) override;
        std::string ToJson(const PrefsModel& model) override;
        kb::json::Json ToObject(const std::string& text) override;
    };

    // Installs one Helper as the store's encryption and JSON helper (first step of start-up).
    static void Init();
};

} // namespace Kestro::Prefs
