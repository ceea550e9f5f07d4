#pragma once
// The device's advertising identifier and its settings page, for the ad-tracking prompt. The device
// bridge installs both; until then the identifier is unknown (""), so the prompt never opens, and the
// settings request is logged. On Android the settings request does nothing.
#include <functional>
#include <string>
#include <utility>

#include "defs/App.h"
#include "util/LogUtil.h"

namespace kb::platform {

class AdTracking {
public:
    using IdSource = std::function<std::string()>;
    using SettingsOpener = std::function<void()>;
    // The context's advertisingIdSource and adTrackingSettingsOpener.
    static std::string GetAdvertisingId() {
        auto& source = Kestro::app().advertisingIdSource;
        return source ? source() : std::string();
    }
    // A player who limited ad tracking has an identifier of zeros.
    static bool IsTrackingLimited() { return GetAdvertisingId().find("00000000") != std::string::npos; }
    static void OpenIDFASetting() {
        if (auto& opener = Kestro::app().adTrackingSettingsOpener)
            opener();
        else
            Kestro::LogUtil::Log("AdTracking.OpenIDFASetting: no device settings page on this platform");
    }
};

} // namespace kb::platform
