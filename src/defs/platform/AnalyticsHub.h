#pragma once
// The analytics events the window framework reports: page views, button clicks and failed ad-gated
// clicks. The analytics layer installs the real hub; the default writes each event to the log.
#include <memory>
#include <string>

#include "defs/platform/ServiceSlot.h"

namespace kb::platform {

class IAnalyticsHub {
public:
    virtual ~IAnalyticsHub() = default;
    virtual void SendEventPage(bool isOpen, const std::string& page) = 0;
    virtual void SendEventBtnClick(const std::string& page, const std::string& source) = 0;
    // adType: the click binder's AD_TYPE value (1 Interstitial, 2 Reward).
    virtual void SendEventAdFailed(int adType, const std::string& source, const std::string& reason) = 0;
};

class LogAnalyticsHub : public IAnalyticsHub {
public:
    void SendEventPage(bool isOpen, const std::string& page) override;
    void SendEventBtnClick(const std::string& page, const std::string& source) override;
    void SendEventAdFailed(int adType, const std::string& source, const std::string& reason) override;
};

using AnalyticsHub = ServiceSlot<IAnalyticsHub, LogAnalyticsHub>;

} // namespace kb::platform
