/*
 * Builds the key configuration from three layers: the built-in text resource, the run's overrides
 * on top, and the defaults of ThirdDefine for SDK members that neither supplies. Initialize reads
 * the resource through the reader, which has to be set first, decrypts it if need be, then
 * refreshes the JSON, its text and the typed record together.
 */
#include "config/LocalCfgManager.h"

#include "config/ProductConfig.h"
#include "util/AesUtil.h"
#include "util/LogUtil.h"

namespace kb {
namespace {

using JsonDoc = nlohmann::ordered_json;
using Kestro::LogUtil;

ConfigResources::Reader& ReaderSlot() {
    static ConfigResources::Reader reader;
    return reader;
}

// A missing or non-text member leaves `out` at its default.
void ReadText(const JsonDoc& j, const char* name, std::string& out) {
    auto it = j.find(name);
    if (it != j.end() && it->is_string())
        out = it->get<std::string>();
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
    overrides_ = std::move(j);
    // Before the first Initialize the overrides are only stored; afterwards everything is rebuilt,
    // so the two calls may come in either order.
    if (initialized_)
        Initialize();
    return true;
}

void LocalCfgManager::Initialize() {
    // Starts from an empty object, so a rebuild keeps nothing of earlier overrides.
    JsonDoc j = JsonDoc::object();
    if (auto text = ConfigResources::Read(kResource)) {
        std::string plain = ConfigResources::PlainText(*text);
        JsonDoc parsed = JsonDoc::parse(plain, nullptr, false);
        // A syntax error yields a discarded value, which is no object either, so one test covers
        // both.
        if (parsed.is_object())
            j = std::move(parsed);
        else
            LogUtil::LogErrorFormat("key configuration \"{0}\" is not a JSON object; no SDK keys are set",
                                    kResource);
    }
    // Whole top-level members are replaced, not merged: {"a":{"x":1,"y":2}} overridden by
    // {"a":{"x":5}} gives {"a":{"x":5}}. New names are added.
    for (auto it = overrides_.begin(); it != overrides_.end(); ++it)
        j[it.key()] = it.value();
    if (!overrides_.empty())
        LogUtil::LogFormat("key configuration: {0} members replaced for this run", overrides_.size());
    json_ = std::move(j);
    keyCfg_ = json_.dump();
    third_ = ThirdDefine::FromJson(json_);
    initialized_ = true;
}

} // namespace kb
