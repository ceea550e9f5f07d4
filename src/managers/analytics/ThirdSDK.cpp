/*
 * Starts the analytics and social wrappers, passes events on to them, and runs the separate
 * attribution connection. ThirdSDK::Init reads the keys, the product configuration and the player
 * record, gives each new wrapper its configuration and player, starts it, and then polls on the
 * main thread until the new wrappers have reported back. An event goes from ThirdSDK to the
 * wrappers; ThinkSDK filters it, flattens its ad information and adds player and device properties
 * before tracking it. AttributionMgr works from the player callbacks it was given and takes its
 * key from ThirdSDK.
 */
#include "managers/analytics/ThirdSDK.h"

#include <ctime>

#include "defs/App.h"
#include "defs/platform/AnalyticsSdk.h"
#include "defs/platform/DeviceBridge.h"
#include "platform/engine/Application.h"
#include "platform/engine/PlayerPrefs.h"
#include "rules/config/ProductManager.h"
#include "util/Http.h"
#include "util/LogUtil.h"
#include "util/Loom.h"

namespace kb {
namespace {

using Json = nlohmann::json;
using Kestro::LogUtil;

// A missing field or one of another type gives an empty string instead of an exception, so a
// number under a text name reads as "".
std::string Text(const Json& j, const char* name) {
    auto it = j.find(name);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

template <class T> T Number(const Json& j, const char* name, T fallback) {
    auto it = j.find(name);
    // Only JSON integers count: 3 is taken, while 3.0 and "3" give the fallback.
    return it != j.end() && it->is_number_integer() ? it->get<T>() : fallback;
}

std::string OrNull(const std::string& s) {
    return s.empty() ? "null" : s;
}

Json ToJsonValue(const EventValue& v) {
    // Each alternative of the variant becomes JSON of its own kind, so numbers stay numbers in the
    // event.
    return std::visit([](const auto& x) { return Json(x); }, v);
}

std::string LocalTimeText() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    // localtime_r fills the local struct, not the static one that std::localtime shares between
    // callers.
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

// The player record for the log: the token is the account's credential at the game's servers, so only
// its last four characters are shown.
std::string MaskedRecord(const std::string& monkeyJson) {
    Json j = Json::parse(monkeyJson, nullptr, false);
    // Text that does not parse is not echoed, since it could still contain the token.
    if (!j.is_object())
        return monkeyJson.empty() ? "null" : "(not a record)";
    auto it = j.find("userToken");
    if (it != j.end() && it->is_string())
        *it = LogUtil::Mask(it->get<std::string>());
    return j.dump();
}

// Debug lines of the event path; quiet unless the analytics debug log is on.
void Debug(const std::string& text) {
    if (Kestro::app().Get<AnalyticsTool>().DebugLog())
        LogUtil::Log(text);
}

} // namespace

std::optional<std::string> GeoIpCountry(const std::string& reply) {
    // With exceptions switched off, bad JSON gives a discarded value, which fails the object test
    // below.
    Json j = Json::parse(reply, nullptr, false);
    if (!j.is_object())
        return std::nullopt;
    auto it = j.find("country");
    if (it == j.end() || !it->is_string())
        return std::nullopt;
    std::string country = it->get<std::string>();
    // A country is a short code or name; anything else is no answer (it would become a user property).
    if (country.empty() || country.size() > 64)
        return std::nullopt;
    // Valid UTF-8 only, as the property is sent as JSON text.
    try {
        (void)Json(country).dump();
    } catch (const Json::exception&) {
        return std::nullopt;
    }
    return country;
}

// ---- records ----------------------------------------------------------------------------------------

MonkeyInfo MonkeyInfo::FromJson(const std::string& json) {
    // Broken or missing JSON yields the default record, and a field of the wrong type falls back
    // by itself without spoiling the others.
    MonkeyInfo m;
    Json j = Json::parse(json, nullptr, false);
    if (!j.is_object())
        return m;
    auto b = j.find("isNewUser");
    m.isNewUser = b != j.end() && b->is_boolean() && b->get<bool>();
    m.userStatus = Number<int32_t>(j, "userStatus", 0);
    m.userToken = Text(j, "userToken");
    m.userType = Text(j, "userType");
    m.redType = Number<int32_t>(j, "redType", 0);
    m.registTime = Number<int64_t>(j, "registTime", 0);
    m.wxOpenId = Text(j, "wxOpenId");
    m.invite_code = Text(j, "invite_code");
    m.channel = Text(j, "channel");
    m.userCountry = Text(j, "userCountry");
    return m;
}

ThirdConfig ThirdConfig::FromJson(const std::string& productJson) {
    ThirdConfig c;
    auto j = nlohmann::ordered_json::parse(productJson, nullptr, false);
    if (j.is_object()) {
        auto it = j.find("thinkSDkConfig");
        if (it != j.end() && it->is_object())
            c.thinkSDkConfig = ParseThinkConfig(*it);
    }
    return c;
}

// ---- ThinkSDK ---------------------------------------------------------------------------------------

const std::vector<std::string>& ThinkSDK::DefaultThinkEvents() {
    static const std::vector<std::string> names{"AD_Show",        "AD_Click",   "AD_Close",
                                                "TrackingClient", "APP_Active", "APP_Open"};
    return names;
}

bool ThinkSDK::PassesFilter(const std::string& eventName) const {
    if (!config_.THINK_REPORT_EVENTS)
        return false;
    // Entries match anywhere in the name: "AD_Show" also lets "AD_Show_Faild" through. Empty
    // entries are skipped because find("") succeeds on every name and would open the filter
    // completely.
    for (const auto& entry : *config_.THINK_REPORT_EVENTS)
        if (!entry.empty() && eventName.find(entry) != std::string::npos)
            return true;
    return false;
}

void ThinkSDK::SetRemoteConfig(const ThirdConfig& config) {
    config_ = config.thinkSDkConfig.value_or(ThinkConfig{});
    // An absent list means that nothing passes, so an empty one is created here for the defaults
    // to go into.
    if (!config_.THINK_REPORT_EVENTS)
        config_.THINK_REPORT_EVENTS.emplace();
    // A default is added only if no entry covers it already. With "AD_" configured, the three AD_
    // names are left out, while TrackingClient, APP_Active and APP_Open are appended.
    for (const auto& name : DefaultThinkEvents())
        if (!PassesFilter(name))
            config_.THINK_REPORT_EVENTS->push_back(name);
    LogUtil::LogFormat("ThinkSDK config: {0}", ToJson(config_).dump());
}

void ThinkSDK::SetCustomParams(const MonkeyInfo& data) {
    user_ = data;
    // Before Init the record is only stored; Init sends the properties itself once the SDK has
    // been started.
    if (isInited_)
        UpdateUserProperties();
}

std::string ThinkSDK::DistinctId(const std::string& userToken) {
    // "abc_12" gives "abc". Without an underscore find returns npos, and substr then keeps the
    // whole token.
    return userToken.substr(0, userToken.find('_'));
}

std::string ThinkSDK::Channel() const {
    return Kestro::app().deviceBridge.Get().GetChannel("QZ_CHANNEL", "default");
}

void ThinkSDK::UpdateUserProperties() {
    const auto& keys = Kestro::app().Get<ThirdSDK>().GetConfig();
    auto& sdk = Kestro::app().analyticsSdk.Get();
    // red_type goes by UserSet, apart from the UserSetOnce values below, and is left out when
    // IsGlobal is set, as is first_active_time.
    if (!config_.IsGlobal)
        sdk.UserSet(Json{{"red_type", user_.redType}}.dump());
    Json once{{"appcode", keys.THINK_APPCODE},
              {"user_channel", Channel()},
              {"user_type", OrNull(user_.userType)},
              {"user_token", OrNull(user_.userToken)}};
    if (!config_.IsGlobal && user_.isNewUser)
        once["first_active_time"] = LocalTimeText();
    sdk.UserSetOnce(once.dump());
}

void ThinkSDK::UserSet(bool isOnce, const Json& params) {
    auto& sdk = Kestro::app().analyticsSdk.Get();
    if (isOnce)
        sdk.UserSetOnce(params.dump());
    else
        sdk.UserSet(params.dump());
}

void ThinkSDK::Init(std::function<void()> onInitFinish) {
    // Prepare drops events while this is false, so nothing is tracked until the SDK is set up.
    isInited_ = false;
    const auto& keys = Kestro::app().Get<ThirdSDK>().GetConfig();
    if (!keys.EnableThinkSDK) {
        LogUtil::Log("ThinkSDK: switched off; events are not recorded");
        // The callback is due on this path too; without it ThirdSDK::WaitReady would queue itself
        // again without end.
        if (onInitFinish)
            onInitFinish();
        return;
    }
    auto& sdk = Kestro::app().analyticsSdk.Get();
    sdk.Start({keys.THINK_APPID, keys.THINK_URL, config_.IsGlobal});

    std::string account =
        config_.ThinkAccountUseToken ? user_.userToken : Kestro::app().deviceBridge.Get().GetPhoneId();
    const std::string prefix = keys.THINK_APPCODE + "@";
    // Strips every copy of the prefix, so that Login adds exactly one: with the code "kb", the
    // account "kb@123" becomes "123" and logs in as "kb@123", not "kb@kb@123".
    for (size_t at; !prefix.empty() && (at = account.find(prefix)) != std::string::npos;)
        account.erase(at, prefix.size());
    sdk.Identify(DistinctId(user_.userToken));
    sdk.Login(prefix + account);
    sdk.SetSuperProperties(Json{{"appcode", keys.THINK_APPCODE}}.dump());
    sdk.EnableAutoTrack();
    UpdateUserProperties();
    // Has to be set before the two events below, which Prepare would otherwise drop.
    isInited_ = true;

    // Stays an empty object when IsGlobal is set: APP_Active then carries no device identifiers,
    // and first_country is later sent alone.
    Json device = Json::object();
    if (!config_.IsGlobal) {
        auto info = Kestro::app().deviceBridge.Get().GetDeviceInfo();
        device = Json{{"idfv", info.idfv},      {"idfa", info.idfa},
                      {"androidid", info.anid}, {"oaid", info.oaid},
                      {"imei", info.imei},      {"mac", Kestro::app().deviceBridge.Get().GetMacAddress()}};
        sdk.UserSetOnce(device.dump());
    }
    // The stored key marks the first start with this SDK switched on, as the switched-off path
    // returns earlier. It is saved right after the event, so a process that ends soon afterwards
    // does not send APP_Active again.
    if (!engine::PlayerPrefs::HasKey(kFirstOpenKey)) {
        EventParams p;
        for (auto& [k, v] : device.items())
            p.Set(k, v.get<std::string>());
        SendAnalyticsEvent("APP_Active", std::nullopt, p);
        engine::PlayerPrefs::SetInt(kFirstOpenKey, 1);
        engine::PlayerPrefs::Save();
        if (config_.SetFirstCountryOnInit && !keys.GeoIpUrl.empty()) {
            // The lambda takes its own copy of the device values, as the reply may come after Init
            // has returned, and is mutable because it adds the country to that copy.
            Kestro::Http::GetText(keys.GeoIpUrl, [device](const std::string& reply) mutable {
                auto country = GeoIpCountry(reply);
                if (!country) {
                    LogUtil::LogWarning("IP geolocation: the reply holds no country");
                    return;
                }
                device["first_country"] = *country;
                Kestro::app().analyticsSdk.Get().UserSetOnce(device.dump());
            });
        }
    }
    SendAnalyticsEvent("APP_Open", std::nullopt, EventParams{});
    if (onInitFinish)
        onInitFinish();
}

std::optional<std::pair<std::string, Json>> ThinkSDK::Prepare(const std::string& eventName,
                                                              const EventParams& params) const {
    // The filter sees the name as the caller gave it, before an ad format is appended.
    if (!isInited_ || !Kestro::app().Get<ThirdSDK>().GetConfig().EnableThinkSDK || !PassesFilter(eventName))
        return std::nullopt;
    std::string name = eventName;
    Json props = Json::object();
    for (const auto& [k, v] : params)
        props[k] = ToJsonValue(v);
    if (name.find("AD_") != std::string::npos) {
        // props was filled from params, so a key found in props is also in params and Find has a
        // value to give.
        std::string adType = props.contains("adtype") ? ToText(*params.Find("adtype")) : "NONE";
        // "AD_Click" with an adunit and adtype "Reward" becomes "AD_Click_Reward"; with an adunit
        // but no adtype it becomes "AD_Click_NONE".
        if (props.contains("adunit"))
            name += "_" + adType;
        if (props.contains("adInfoStr")) {
            Json info = props["adInfoStr"].is_string()
                            ? Json::parse(props["adInfoStr"].get<std::string>(), nullptr, false)
                            : Json();
            // The packed text is removed even when it does not parse; only a JSON object is spread
            // into properties of its own.
            props.erase("adInfoStr");
            if (info.is_object()) {
                info["mPkgName"] = engine::Application::identifier();
                for (auto& [k, v] : info.items()) {
                    // The event's own parameters win. Given {"revenue":0.01,"adtype":"x"} on an
                    // event that has an adtype, revenue is added and the event's adtype stays.
                    // Nulls become the text "null", and nested values become their JSON text.
                    if (props.contains(k))
                        continue;
                    if (v.is_null())
                        props[k] = "null";
                    else if (v.is_primitive())
                        props[k] = v;
                    else
                        props[k] = v.dump();
                }
            }
        }
    }
    const std::string channel = Channel();
    // From here on values are assigned, not merged: a parameter of the same name from the event is
    // replaced.
    props["user_token"] = OrNull(user_.userToken);
    props["user_channel"] = channel;
    if (!config_.IsGlobal) {
        auto info = Kestro::app().deviceBridge.Get().GetDeviceInfo();
        props["user_type"] = OrNull(user_.userType);
        props["user_status"] = user_.userStatus;
        props["Red_Type"] = user_.redType;
        props["wx_openid"] = user_.wxOpenId;
        props["oaid"] = info.oaid;
        props["brand"] = info.brand;
        props["model"] = info.model;
    }
    return std::make_pair(name, std::move(props));
}

// The label is not used here; only the name and the parameters reach the SDK.
void ThinkSDK::SendAnalyticsEvent(const std::string& eventName, const std::optional<std::string>&,
                                  const EventParams& params) {
    auto event = Prepare(eventName, params);
    if (!event)
        return;
    Debug("ThinkSDK SendAnalyticsEvent: " + eventName);
    Kestro::app().analyticsSdk.Get().Track(event->first, event->second.dump());
}

// ---- SocialSDK --------------------------------------------------------------------------------------

void SocialSDK::Init(std::function<void()> onInitFinish) {
    auto& social = Kestro::app().socialSdk.Get();
    if (social.IsInitialized()) {
        social.ActivateApp();
    } else {
        const auto& keys = Kestro::app().Get<ThirdSDK>().GetConfig();
        // Activation waits for the SDK's own callback, but the code below does not, so a slow
        // social start does not hold up ThirdSDK::WaitReady.
        social.Init(keys.SocialAppID, keys.SocialClientToken,
                    [] { Kestro::app().socialSdk.Get().ActivateApp(); });
    }
    ready_ = true;
    if (onInitFinish)
        onInitFinish();
}

std::unique_ptr<ISDKBase> ThirdFactory::CreateSDK(int type) {
    switch (type) {
    case TST_THINK:
        return std::make_unique<ThinkSDK>();
    case TST_SOCIAL:
        return std::make_unique<SocialSDK>();
    default:
        // ThirdSDK::Init skips a type that gives null, so an unknown number in the list does no
        // harm.
        return nullptr;
    }
}

// ---- ThirdSDK ---------------------------------------------------------------------------------------

ISDKBase* ThirdSDK::Wrapper(int type) {
    // The pointer is borrowed; wrappers_ keeps ownership. Null means that no wrapper of this type
    // has been made.
    for (auto& [t, w] : wrappers_)
        if (t == type)
            return w.get();
    return nullptr;
}

void ThirdSDK::Init(const std::string& initParams, const std::string& cfgJson, const std::string& monkeyJson,
                    const std::vector<int>& customInitTypes, std::function<void()> onFinish) {
    std::vector<int> types =
        customInitTypes.empty() ? std::vector<int>{TST_THINK, TST_SOCIAL} : customInitTypes;
    // Only wrappers made in this call get an entry, so a repeated Init does not wait for those
    // that already exist.
    initStatus_.clear();
    MonkeyInfo user = MonkeyInfo::FromJson(monkeyJson);
    LogUtil::LogFormat("MonkeyData:{0}", MaskedRecord(monkeyJson));
    // Keys that are already set stay in force, and initParams is then ignored.
    if (!keysSet_) {
        keysSet_ = ThirdDefine::FromJson(nlohmann::ordered_json::parse(initParams, nullptr, false));
        keys_ = *keysSet_;
    }
    ThirdConfig config = ThirdConfig::FromJson(cfgJson);
    for (int type : types) {
        if (Wrapper(type))
            continue;
        auto sdk = ThirdFactory::CreateSDK(type);
        if (!sdk)
            continue;
        // Taken before the move below empties sdk. It stays valid when the vector grows, because
        // only the owning pointers move.
        ISDKBase* w = sdk.get();
        wrappers_.emplace_back(type, std::move(sdk));
        // Configuration and player must come before Init, which reads both for the login, the user
        // properties and the event filter.
        w->SetRemoteConfig(config);
        w->SetCustomParams(user);
        // Set before Init because both wrappers can call back from inside it. Set afterwards, it
        // would overwrite the true and WaitReady would not finish.
        initStatus_[type] = false;
        w->Init([this, type] { initStatus_[type] = true; });
    }
    // Opens event sending before the wait is over; a wrapper that is not ready decides for itself,
    // as ThinkSDK does in Prepare.
    isInited_ = true;
    WaitReady(std::move(onFinish));
}

void ThirdSDK::WaitReady(std::function<void()> onFinish) {
    for (auto& [type, ready] : initStatus_) {
        if (!ready) {
            // One check per queued run, so the main thread is not blocked. This object must still
            // exist when the queued call runs.
            Kestro::Loom::QueueOnMainThread([this, onFinish] { WaitReady(onFinish); });
            return;
        }
    }
    // Reaches all wrappers, including those from an earlier Init. With no new wrapper there is
    // nothing to wait for, and this runs at once.
    for (auto& [t, w] : wrappers_)
        w->OnInitFinish();
    if (onFinish)
        onFinish();
}

void ThirdSDK::SendAnalyticsEvent(const std::string& eventName, const std::optional<std::string>& eventLabel,
                                  const EventParams& params) {
    // Events sent before Init are dropped, not kept for later.
    if (!isInited_)
        return;
    for (auto& [t, w] : wrappers_)
        w->SendAnalyticsEvent(eventName, eventLabel, params);
}

void ThirdSDK::SendAnalyticsEvent(const std::string& eventName, const std::string& eventLabel,
                                  const std::vector<std::pair<std::string, std::string>>& params) {
    EventParams p;
    for (const auto& [k, v] : params)
        p.Set(k, v);
    SendAnalyticsEvent(eventName, eventLabel.empty() ? std::nullopt : std::optional<std::string>(eventLabel),
                       p);
}

void ThirdSDK::SetCustomParams(const std::string& monkeyJson) {
    MonkeyInfo user = MonkeyInfo::FromJson(monkeyJson);
    // Reaches the wrappers that exist now; one made later gets its player record from the Init
    // that makes it.
    for (auto& [t, w] : wrappers_)
        w->SetCustomParams(user);
}

// ---- AttributionMgr ---------------------------------------------------------------------------------

void AttributionMgr::ResetForTests() {
    player_ = {};
    inited_ = false;
}

void AttributionMgr::init() {
    // Below level 2 the flag stays false, so a later call can still connect.
    if (inited_ || !player_.level || player_.level() < 2)
        return;
    // Set before the key is checked, so an empty key ends the matter for this run.
    inited_ = true;
    const std::string& key = Kestro::app().Get<ThirdSDK>().GetConfig().AttributionKey;
    if (key.empty())
        return;
    auto& sdk = Kestro::app().attributionSdk.Get();
    sdk.SetAppStore("GooglePlay");
    sdk.Connect(key);
    if (player_.toast)
        player_.toast("attribution connected");
}

void AttributionMgr::SendEvent() {
    // The level must be above the configured one: with tjEventLv at 5, level 6 is the first that
    // can send.
    if (!player_.level || player_.level() <= ProductManager::Config().tjEventLv)
        return;
    // Both times are brought to seconds. A missing registration time counts as 0, which makes the
    // age far more than a day, so nothing is sent.
    int64_t regist = player_.registTimeMs ? player_.registTimeMs() / 1000 : 0;
    int64_t now = (player_.nowMs ? player_.nowMs() : std::time(nullptr) * 1000LL) / 1000;
    // An age of exactly 86400 s still passes; 86401 s does not.
    if (now - regist > 24 * 3600) {
        LogUtil::LogWarningFormat("attribution: install older than 24 hours; \"{0}\" is not sent", kEvent);
        return;
    }
    const std::string& key = Kestro::app().Get<ThirdSDK>().GetConfig().AttributionKey;
    if (key.empty() || (player_.hasReported && player_.hasReported(kEvent)))
        return;
    Kestro::app().attributionSdk.Get().SendEvent(kEvent);
    // Recorded after the send, so that the hasReported check above stops the next call.
    if (player_.addReported)
        player_.addReported(kEvent);
    LogUtil::LogFormat("attribution: \"{0}\" sent", kEvent);
    if (player_.toast)
        player_.toast(std::string("attribution ") + kEvent);
}

} // namespace kb
