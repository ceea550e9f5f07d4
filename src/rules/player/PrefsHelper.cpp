/*
 * Turns the save store into text and back and encrypts that text for the file. Encode and Decode
 * mirror each other and go by the first character alone: an opening brace means plain JSON,
 * anything else counts as already encrypted. Both log a standard exception and hand back their
 * input, so a cipher failure reaches the caller as text.
 */
#include "rules/player/PrefsHelper.h"

#include <exception>

#include "defs/App.h"
#include "rules/player/PrefsManager.h"
#include "util/AesUtil.h"
#include "util/LogUtil.h"
#include "util/MD5Util.h"

namespace Kestro::Prefs {

std::string BuiltInJson::ToJson(const kb::json::Json& obj, const char* typeName) {
    std::string text = kb::json::Dump(obj);
    // The size only: save contents never reach the log.
    LogUtil::LogWarningFormat("BuiltInJsonHelper.ToJson object:{0}, {1}", typeName ? typeName : "",
                              std::to_string(text.size()) + " bytes");
    return text;
}

std::string BuiltInJson::ToJson(const PrefsModel& model) {
    std::string text = model.ToText();
    LogUtil::LogWarningFormat("BuiltInJsonHelper.ToJson object:{0}, {1}", "PrefsModel",
                              std::to_string(text.size()) + " bytes");
    return text;
}

kb::json::Json BuiltInJson::ToObject(const std::string& text) {
    return kb::json::ParseTolerant(text);
}

std::string PrefsHelper::Helper::Encode(const std::string& text) {
    if (text.empty() || text.front() != '{')
        return text;
    try {
        return ThirdInnerSdk::AesUtil::encryptWithAES(text);
    } catch (const std::exception& e) {
        LogUtil::LogErrorFormat("PrefsHelper Encode failed, the text is kept plain: {0}", e.what());
        return text;
    }
}

std::string PrefsHelper::Helper::Decode(const std::string& text) {
    if (!text.empty() && text.front() == '{')
        return text;
    if (text.empty())
        return text;
    // The key is derived from the configured text once, on the first call that gets this far, and
    // kept for later calls.
    try {
        // The raw step: the logging wrapper would quote the text, and save contents stay out of the log.
        static const std::vector<uint8_t> key =
            MD5Util::MD5Byte(ThirdInnerSdk::AesUtil::KEY()).value_or(std::vector<uint8_t>{});
        return ThirdInnerSdk::AesUtil::AESDecrypt(text, key, ThirdInnerSdk::AesUtil::IV());
    } catch (const std::exception& e) {
        LogUtil::LogErrorFormat("PrefsHelper Decode failed ({0} bytes): {1}", text.size(), e.what());
        // The JSON parse that follows is what rejects this text; PrefsManager::DecodeFile then
        // reports it as unreadable.
        return text;
    }
}

std::string PrefsHelper::Helper::ToJson(const kb::json::Json& obj, const char*) {
    return kb::json::Dump(obj);
}

std::string PrefsHelper::Helper::ToJson(const PrefsModel& model) {
    return model.ToText();
}

kb::json::Json PrefsHelper::Helper::ToObject(const std::string& text) {
    return kb::json::ParseTolerant(text);
}

// Both roles share one object. This must run before the store is first loaded, because Load
// decodes with the encryption helper set at that time, and an encrypted file would not parse
// without it.
void PrefsHelper::Init() {
    auto helper = std::make_shared<Helper>();
    PrefsManager::SetJsonHelper(helper);
    Kestro::app().Get<PrefsManager>().SetEncryptionHelper(helper);
}

} // namespace Kestro::Prefs
