#pragma once
// The SDK hub that starts the analytics, social and attribution SDKs with the key configuration, the
// product configuration and the player record. The default starts nothing and finishes at once.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "defs/platform/ServiceSlot.h"

namespace kb::platform {

class ISdkHub {
public:
    virtual ~ISdkHub() = default;
    // initParams: the key configuration; cfgJson: the product configuration; monkeyJson: the player
    // record; customInitTypes: the SDK kinds to start. onFinish once every kind has started.
    virtual void Init(const std::string& initParams, const std::string& cfgJson,
                      const std::string& monkeyJson, const std::vector<int>& customInitTypes,
                      std::function<void()> onFinish) = 0;
    // One analytics event with its parameters as (name, value text) pairs, after Init has finished.
    virtual void SendAnalyticsEvent(const std::string& eventName, const std::string& eventLabel,
                                    const std::vector<std::pair<std::string, std::string>>& params) = 0;
};

class NoSdkHub : public ISdkHub {
public:
    void Init(const std::string& initParams, const std::string& cfgJson, const std::string& monkeyJson,
              const std::vector<int>& customInitTypes, std::function<void()> onFinish) override;
    // Nothing to carry the event: the analytics layer has already logged it.
    void SendAnalyticsEvent(const std::string&, const std::string&,
                            const std::vector<std::pair<std::string, std::string>>&) override {}
};

using SdkHub = ServiceSlot<ISdkHub, NoSdkHub>;

} // namespace kb::platform
