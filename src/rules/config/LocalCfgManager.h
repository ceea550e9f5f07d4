#pragma once
// The key configuration: SDK keys, ad unit ids and the addresses of the outside services, built into
// the app as the text resource "keyConfig" (JSON, or AES text of it). `--services FILE.json` replaces
// members of it for one run. Main thread only.
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "defs/App.h"

namespace kb {

// Reads a text resource of the app by name ("keyConfig", "product"); nullopt when it is missing.
// Wired at start-up to the resources folder of the streaming assets.
class ConfigResources {
public:
    using Reader = std::function<std::optional<std::string>(const std::string& name)>;
    static void SetReader(Reader reader);
    static std::optional<std::string> Read(const std::string& name);
    // The text itself when it looks like JSON, else its AES decryption (which returns it unchanged,
    // with an error in the log, when it is not cipher text either).
    static std::string PlainText(const std::string& text);
};

// The SDK key record. A text member's default is its own name.
struct ThirdDefine {
    bool EnableThinkSDK = false;
    std::string THINK_APPID = "THINK_APPID";
    std::string THINK_URL = "THINK_URL";
    std::string THINK_APPCODE = "THINK_APPCODE";
    std::string SocialAppID = "SocialAppID";
    std::string SocialClientToken = "SocialClientToken";
    // The services of a desktop build: the remote-configuration document, the IP geolocation service,
    // the attribution SDK's key and collector, and the install channel. Empty: not used.
    std::string RemoteConfigUrl;
    std::string GeoIpUrl;
    std::string AttributionKey;
    std::string AttributionUrl;
    std::string QZ_CHANNEL;

    static ThirdDefine FromJson(const nlohmann::ordered_json& j);
};

class LocalCfgManager {
    friend class Kestro::App; // made on first use by the app context

public:
    static constexpr const char* kResource = "keyConfig";

    // Members that replace those of the resource for this run (a JSON object); false, logged and
    // ignored when the text is not one.
    bool SetOverrides(const std::string& json);
    void Initialize();
    bool initialized() const { return initialized_; }
    // The key configuration as JSON text (overrides applied).
    const std::string& GetKeyCfg() const { return keyCfg_; }
    const ThirdDefine& ThirdConfig() const { return third_; }
    const nlohmann::ordered_json& KeyJson() const { return json_; }

private:
    LocalCfgManager() = default;
    nlohmann::ordered_json overrides_ = nlohmann::ordered_json::object();
    nlohmann::ordered_json json_ = nlohmann::ordered_json::object();
    std::string keyCfg_ = "{}";
    ThirdDefine third_;
    bool initialized_ = false;
};

} // namespace kb
