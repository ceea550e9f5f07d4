/*
 * Keeps the installed analytics hub in one function-local static and falls back to a hub that
 * formats each event as a log line. Callers go through Get for each event, so a hub installed
 * later receives only the events sent after it.
 */
#include "defs/platform/AnalyticsHub.h"

#include "util/LogUtil.h"

namespace kb::platform {
namespace {
std::shared_ptr<IAnalyticsHub>& Slot() {
    static std::shared_ptr<IAnalyticsHub> hub;
    return hub;
}
} // namespace

IAnalyticsHub& AnalyticsHub::Get() {
    static LogAnalyticsHub fallback;
    // Tested on each call, so Set(nullptr) brings the fallback back at once.
    if (auto& h = Slot())
        return *h;
    return fallback;
}

void AnalyticsHub::Set(std::shared_ptr<IAnalyticsHub> hub) {
    Slot() = std::move(hub);
}

void LogAnalyticsHub::SendEventPage(bool isOpen, const std::string& page) {
    Kestro::LogUtil::LogFormat("analytics {0} page={1}", isOpen ? "UI_OPEN" : "UI_CLOSE", page);
}

void LogAnalyticsHub::SendEventBtnClick(const std::string& page, const std::string& source) {
    Kestro::LogUtil::LogFormat("analytics BTN_CLICK page={0} source={1}", page, source);
}

void LogAnalyticsHub::SendEventAdFailed(int adType, const std::string& source, const std::string& reason) {
    // Type 1 logs AD_FAILD_Interstitial and 2 AD_FAILD_Reward; other values, such as 0, log
    // AD_FAILD_none.
    Kestro::LogUtil::LogFormat("analytics AD_FAILD_{0} source={1} faild_reason={2}",
                               adType == 1   ? "Interstitial"
                               : adType == 2 ? "Reward"
                                             : "none",
                               source, reason);
}

} // namespace kb::platform
