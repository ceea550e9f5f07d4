#pragma once
// The analytics SDK the analytics wrapper drives: started with a project id and a collector address,
// identity (distinct and account id), super properties, tracked events and user properties (set and
// set-once), all carried as JSON object texts. Main thread only. The default records nothing.
#include <functional>
#include <string>

#include "defs/platform/ServiceSlot.h"

namespace kb::platform {

struct AnalyticsSdkSettings {
    std::string appId;
    std::string serverUrl; // the collector; empty or not an address: events stay in the store
    bool utc = true;       // event times in UTC (else local time)
};

class IAnalyticsSdk {
public:
    virtual ~IAnalyticsSdk() = default;
    virtual void Start(const AnalyticsSdkSettings& settings) = 0;
    virtual std::string GetDeviceId() = 0;
    virtual void Identify(const std::string& distinctId) = 0;
    virtual void Login(const std::string& accountId) = 0;
    virtual void SetSuperProperties(const std::string& propertiesJson) = 0;
    // App start, end, crash and install events.
    virtual void EnableAutoTrack() = 0;
    virtual void Track(const std::string& eventName, const std::string& propertiesJson) = 0;
    virtual void UserSet(const std::string& propertiesJson) = 0;
    virtual void UserSetOnce(const std::string& propertiesJson) = 0;
};

class NoAnalyticsSdk : public IAnalyticsSdk {
public:
    void Start(const AnalyticsSdkSettings&) override {}
    std::string GetDeviceId() override { return {}; }
    void Identify(const std::string&) override {}
    void Login(const std::string&) override {}
    void SetSuperProperties(const std::string&) override {}
    void EnableAutoTrack() override {}
    void Track(const std::string&, const std::string&) override {}
    void UserSet(const std::string&) override {}
    void UserSetOnce(const std::string&) override {}
};

using AnalyticsSdk = ServiceSlot<IAnalyticsSdk, NoAnalyticsSdk>;

// The social SDK: started with an app id and a client token; reports the app's activation.
class ISocialSdk {
public:
    virtual ~ISocialSdk() = default;
    virtual bool IsInitialized() = 0;
    virtual void Init(const std::string& appId, const std::string& clientToken,
                      std::function<void()> onComplete) = 0;
    virtual void ActivateApp() = 0;
};

// No social SDK on this platform: it starts at once and the activation is only logged.
class LogSocialSdk : public ISocialSdk {
public:
    bool IsInitialized() override { return inited_; }
    void Init(const std::string& appId, const std::string&, std::function<void()> onComplete) override;
    void ActivateApp() override;

private:
    bool inited_ = false;
};

using SocialSdk = ServiceSlot<ISocialSdk, LogSocialSdk>;

// The attribution SDK: an instance for an API key, the app store, a connection, events by name.
class IAttributionSdk {
public:
    virtual ~IAttributionSdk() = default;
    virtual void SetAppStore(const std::string& store) = 0;
    virtual void Connect(const std::string& apiKey) = 0;
    virtual void SendEvent(const std::string& eventName) = 0;
};

// No attribution service: the calls are only logged.
class LogAttributionSdk : public IAttributionSdk {
public:
    void SetAppStore(const std::string& store) override;
    void Connect(const std::string&) override;
    void SendEvent(const std::string& eventName) override;
};

using AttributionSdk = ServiceSlot<IAttributionSdk, LogAttributionSdk>;

} // namespace kb::platform
