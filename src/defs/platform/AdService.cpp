/*
 * Stands in for an ad network: both requests log the refusal and call onFail before they return,
 * and onSuccess is never called.
 */
#include "defs/platform/AdService.h"

#include "defs/App.h"
#include "util/LogUtil.h"

namespace kb::platform {

void ShowAdTip(const std::string& key) {
    if (auto& s = Kestro::app().adTipShower)
        s(key);
    else
        Kestro::LogUtil::LogWarningFormat("ad tip {0}: no window framework to show it", key);
}

void NoAdService::showVideo(const std::string& page, std::function<void()> onSuccess,
                            std::function<void()> onFail, const std::string& tipKey) {
    Kestro::LogUtil::LogFormat("showVideo {0}: {1}", page, kNotReady);
    // The tip is requested before onFail runs, so the callback can change screens without holding
    // it back; an empty key asks for none.
    if (!tipKey.empty())
        ShowAdTip(tipKey);
    if (onFail)
        onFail();
}

void NoAdService::showInterstitial(const std::string& page, std::function<void()> onSuccess,
                                   std::function<void(const std::string& reason)> onFail) {
    Kestro::LogUtil::LogFormat("showInterstitial {0}: {1}", page, kNotReady);
    if (onFail)
        onFail(kNotReady);
}

} // namespace kb::platform
