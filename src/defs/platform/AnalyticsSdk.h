#pragma once
// The analytics SDK the analytics wrapper drives: started with a project id and a collector address,
// identity (distinct and account id), super properties, tracked events and user properties (set and
// set-once), all carried as JSON object texts. Main thread only. The default records nothing.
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

} // namespace kb::platform
