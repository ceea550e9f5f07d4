/*
 * Writes each analytics event to the log as one line, with the event name first and its values
 * after it.
 */
#include "defs/platform/AnalyticsHub.h"

#include "util/LogUtil.h"

namespace kb::platform {
void LogAnalyticsHub::SendEventPage(bool isOpen, const std::string& page) {
    Kestro::LogUtil::LogFormat("analytics {0} page={1}", isOpen ? "UI_OPEN" : "UI_CLOSE", page);
}

void LogAnalyticsHub::SendEventBtnClick(const std::string& page, const std::string& source) {
    Kestro::LogUtil::LogFormat("analytics BTN_CLICK page={0} source={1}", page, source);
}

// The type becomes part of the event name: 1 gives AD_FAILD_Interstitial, 2 gives AD_FAILD_Reward,
// and any other value, such as 0, gives AD_FAILD_none.
void LogAnalyticsHub::SendEventAdFailed(int adType, const std::string& source, const std::string& reason) {
    Kestro::LogUtil::LogFormat("analytics AD_FAILD_{0} source={1} faild_reason={2}",
                               adType == 1   ? "Interstitial"
                               : adType == 2 ? "Reward"
                                             : "none",
                               source, reason);
}

} // namespace kb::platform
