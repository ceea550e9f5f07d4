#pragma once
// The SDK hub: starts one wrapper per configured SDK (the analytics SDK's ThinkSDK, the social SDK's
// SocialSDK) with the key record, the product configuration and the player record, waits until all
// report ready, and forwards every analytics event to each wrapper in registration order. Main thread
// only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "defs/App.h"
#include "defs/platform/SdkHub.h"
#include "rules/analytics/AnalyticsTool.h"
#include "rules/config/LocalCfgManager.h"
#include "rules/config/ProductConfig.h"

namespace kb {

// The country of an IP-geolocation reply (a JSON object with a "country" text), or nothing when the
// reply holds none (not JSON, no such member, an empty or overlong text, bytes that are not UTF-8).
std::optional<std::string> GeoIpCountry(const std::string& reply);

enum ThirdType { TST_THINK = 0, TST_SOCIAL = 1 };

// The player record handed to the SDKs.
struct MonkeyInfo {
    bool isNewUser = false;
    int32_t userStatus = 0;
    std::string userToken, userType;
    int32_t redType = 0;
    int64_t registTime = 0;
    std::string wxOpenId, invite_code, channel, userCountry;
    static MonkeyInfo FromJson(const std::string& json);
};

struct ThirdConfig {
    std::optional<ThinkConfig> thinkSDkConfig;
    static ThirdConfig FromJson(const std::string& productJson);
};

class ISDKBase {
public:
    virtual ~ISDKBase() = default;
    virtual bool HasInited() = 0;
    virtual void OnInitFinish() {}
    virtual void SetCustomParams(const MonkeyInfo& data) = 0;
    virtual void Init(std::function<void()> onInitFinish) = 0;
    virtual void SetRemoteConfig(const ThirdConfig& config) = 0;
    virtual void SendAnalyticsEvent(const std::string& eventName,
                                    const std::optional<std::string>& eventLabel,
                                    const EventParams& params) = 0;
    virtual void OnPause() {}
    virtual void OnResume() {}
    virtual void UserSet(bool isOnce, const nlohmann::json& params) = 0;
    virtual std::string GetInstallInfo() { return {}; }
};

// The analytics SDK's wrapper: identity, super and user properties, the report filter, enrichment.
class ThinkSDK : public ISDKBase {
public:
    static const std::vector<std::string>& DefaultThinkEvents();
    static constexpr const char* kFirstOpenKey = "HasFirstOpenApp";

    bool HasInited() override { return isInited_; }
    void SetCustomParams(const MonkeyInfo& data) override;
    void Init(std::function<void()> onInitFinish) override;
    void SetRemoteConfig(const ThirdConfig& config) override;
    void SendAnalyticsEvent(const std::string& eventName, const std::optional<std::string>& eventLabel,
                            const EventParams& params) override;
    void UserSet(bool isOnce, const nlohmann::json& params) override;

    const ThinkConfig& Config() const { return config_; }
    // The report filter: the name contains at least one entry of the list.
    bool PassesFilter(const std::string& eventName) const;
    // The distinct id: the token's part before its first "_".
    static std::string DistinctId(const std::string& userToken);
    // The event as the SDK records it (name possibly extended, parameters enriched); nullopt when dropped.
    std::optional<std::pair<std::string, nlohmann::json>> Prepare(const std::string& eventName,
                                                                  const EventParams& params) const;

private:
    void UpdateUserProperties();
    std::string Channel() const;

    ThinkConfig config_;
    MonkeyInfo user_;
    bool isInited_ = false;
};

// The social SDK's wrapper: starts it and reports the app's activation; ignores events.
class SocialSDK : public ISDKBase {
public:
    bool HasInited() override { return ready_; }
    void SetCustomParams(const MonkeyInfo&) override {}
    void Init(std::function<void()> onInitFinish) override;
    void SetRemoteConfig(const ThirdConfig&) override {}
    void SendAnalyticsEvent(const std::string&, const std::optional<std::string>&,
                            const EventParams&) override {}
    void UserSet(bool, const nlohmann::json&) override {}

private:
    bool ready_ = false;
};

class ThirdFactory {
public:
    static std::unique_ptr<ISDKBase> CreateSDK(int type);
};

class ThirdSDK : public platform::ISdkHub {
public:
    // The hub's start, as the platform interface asks for it.
    void Init(const std::string& initParams, const std::string& cfgJson, const std::string& monkeyJson,
              const std::vector<int>& customInitTypes, std::function<void()> onFinish) override;
    void SendAnalyticsEvent(const std::string& eventName, const std::string& eventLabel,
                            const std::vector<std::pair<std::string, std::string>>& params) override;
    // The typed form AnalyticsTool uses.
    void SendAnalyticsEvent(const std::string& eventName, const std::optional<std::string>& eventLabel,
                            const EventParams& params);
    // A new player record after start (the user properties are updated).
    void SetCustomParams(const std::string& monkeyJson);

    const ThirdDefine& GetConfig() const { return keys_; }
    bool isInited() const { return isInited_; }
    ISDKBase* Wrapper(int type);

private:
    friend class Kestro::App; // the context makes it
    ThirdSDK() = default;
    void WaitReady(std::function<void()> onFinish);

    std::vector<std::pair<int, std::unique_ptr<ISDKBase>>> wrappers_;
    std::map<int, bool> initStatus_;
    std::optional<ThirdDefine> keysSet_;
    ThirdDefine keys_;
    bool isInited_ = false;
};

// The attribution SDK: connected once the player reaches level 2, one "upc5" event for a young install
// past the configured level. The player's side is wired at start-up.
class AttributionMgr {
public:
    struct Player {
        std::function<int()> level;
        std::function<int64_t()> registTimeMs;
        std::function<bool(const std::string&)> hasReported;
        std::function<void(const std::string&)> addReported;
        std::function<void(const std::string&)> toast;
        std::function<int64_t()> nowMs; // UTC milliseconds
    };
    static constexpr const char* kEvent = "upc5";
    void SetPlayer(Player player) { player_ = std::move(player); }
    void init();
    void SendEvent();
    void ResetForTests();

private:
    Player player_;
    bool inited_ = false;
};

} // namespace kb
