/*
 * Builds the key configuration in layers: the text from the installed reader is decrypted if
 * needed and parsed, overrides that pass a type check are laid over it, and the result is kept as
 * JSON, as text and as a ThirdDefine record. The reader has to be installed before Initialize, or
 * the base is an empty object. Overrides may come before or after, since SetOverrides builds
 * everything again once Initialize has run. Bad input is logged and skipped.
 */
#include "rules/config/LocalCfgManager.h"

#include "rules/config/ProductConfig.h"
#include "defs/App.h"
#include "util/AesUtil.h"
#include "util/LogUtil.h"

namespace kb {
namespace {

using JsonDoc = nlohmann::ordered_json;
using Kestro::LogUtil;

// Kept in the app context: each context (each test) starts with it empty.
namespace {
struct ReaderSeam {
    ConfigResources::Reader reader;
};
} // namespace
ConfigResources::Reader& ReaderSlot() {
    return Kestro::app().Get<ReaderSeam>().reader;
}

// Leaves `out` alone when the member is absent or not text, so the record's default survives: for
// THINK_URL that is the text "THINK_URL".
void ReadText(const JsonDoc& j, const char* name, std::string& out) {
    auto it = j.find(name);
    if (it != j.end() && it->is_string())
        out = it->get<std::string>();
}

// The members the SDK keys are read from, with the type each must have.
bool WantsText(const std::string& name) {
    // Has to match the names ThirdDefine::FromJson reads with ReadText. A name missing here could
    // be overridden by a non-text value when the base lacks it, and FromJson would then ignore
    // that value without a log.
    static const char* const texts[] = {
        "THINK_APPID",     "THINK_URL", "THINK_APPCODE",  "SocialAppID",    "SocialClientToken",
        "RemoteConfigUrl", "GeoIpUrl",  "AttributionKey", "AttributionUrl", "QZ_CHANNEL"};
    for (const char* t : texts)
        if (name == t)
            return true;
    return false;
}

// Why an override cannot replace the member of the key configuration, "" when it can: a member the
// SDK keys are read from must have their type, any other the type of the built-in member it replaces.
std::string WrongType(const std::string& name, const JsonDoc& value, const JsonDoc& base) {
    if (name == "EnableThinkSDK" && !value.is_boolean())
        return "should be true or false";
    if (WantsText(name) && !value.is_string())
        return "should be text";
    auto it = base.find(name);
    // A null on either side passes, and so does a member the base lacks. With a base of {"a": 5},
    // 7.5 is accepted because both are numbers, while "7" is refused.
    if (it != base.end() && !it->is_null() && !value.is_null() && it->type_name() != value.type_name() &&
        !(it->is_number() && value.is_number()))
        return std::string("should be ") + (it->is_string() ? "text" : it->type_name()) +
               ", as in the key configuration";
    return {};
}

} // namespace

void ConfigResources::SetReader(Reader reader) {
    ReaderSlot() = std::move(reader);
}

std::optional<std::string> ConfigResources::Read(const std::string& name) {
    if (!ReaderSlot()) {
        LogUtil::LogWarningFormat("resource \"{0}\": no resource reader", name);
        return std::nullopt;
    }
    auto text = ReaderSlot()(name);
    if (!text)
        LogUtil::LogErrorFormat("resource \"{0}\" is missing", name);
    return text;
}

std::string ConfigResources::PlainText(const std::string& text) {
    if (LooksLikeJson(text))
        return text;
    return ThirdInnerSdk::AesUtil::decryptWithAES(text);
}

ThirdDefine ThirdDefine::FromJson(const JsonDoc& j) {
    ThirdDefine d;
    if (!j.is_object())
        return d;
    auto it = j.find("EnableThinkSDK");
    if (it != j.end() && it->is_boolean())
        d.EnableThinkSDK = it->get<bool>();
    ReadText(j, "THINK_APPID", d.THINK_APPID);
    ReadText(j, "THINK_URL", d.THINK_URL);
    ReadText(j, "THINK_APPCODE", d.THINK_APPCODE);
    ReadText(j, "SocialAppID", d.SocialAppID);
    ReadText(j, "SocialClientToken", d.SocialClientToken);
    ReadText(j, "RemoteConfigUrl", d.RemoteConfigUrl);
    ReadText(j, "GeoIpUrl", d.GeoIpUrl);
    ReadText(j, "AttributionKey", d.AttributionKey);
    ReadText(j, "AttributionUrl", d.AttributionUrl);
    ReadText(j, "QZ_CHANNEL", d.QZ_CHANNEL);
    return d;
}

bool LocalCfgManager::SetOverrides(const std::string& json) {
    JsonDoc j = JsonDoc::parse(json, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        LogUtil::LogErrorFormat(
            "service settings are not a JSON object; the built-in key configuration is used");
        return false;
    }
    // The new object replaces the earlier overrides whole. The rebuild starts from the resource
    // again, so members changed by the earlier set return to their built-in values unless named
    // again.
    overrides_ = std::move(j);
    if (initialized_)
        Initialize();
    return true;
}

void LocalCfgManager::Initialize() {
    // Stays an empty object if the resource is missing or does not parse; the overrides are still
    // applied to it.
    JsonDoc j = JsonDoc::object();
    if (auto text = ConfigResources::Read(kResource)) {
        std::string plain = ConfigResources::PlainText(*text);
        JsonDoc parsed = JsonDoc::parse(plain, nullptr, false);
        if (parsed.is_object())
            j = std::move(parsed);
        else
            LogUtil::LogErrorFormat("key configuration \"{0}\" is not a JSON object; no SDK keys are set",
                                    kResource);
    }
    size_t replaced = 0;
    for (auto it = overrides_.begin(); it != overrides_.end(); ++it) {
        std::string why = WrongType(it.key(), it.value(), j);
        if (!why.empty()) {
            LogUtil::LogWarningFormat("service settings: \"{0}\" {1}, not {2} {3}; the key configuration's "
                                      "value is kept",
                                      it.key(), why, it.value().is_string() ? "text" : it.value().type_name(),
                                      it.value().dump().substr(0, 80));
            continue;
        }
        j[it.key()] = it.value();
        ++replaced;
    }
    if (replaced)
        LogUtil::LogFormat("key configuration: {0} members replaced for this run", replaced);
    // All three forms are derived from this one object, so KeyJson, GetKeyCfg and ThirdConfig
    // agree after each Initialize.
    json_ = std::move(j);
    keyCfg_ = json_.dump();
    third_ = ThirdDefine::FromJson(json_);
    initialized_ = true;
}

} // namespace kb
