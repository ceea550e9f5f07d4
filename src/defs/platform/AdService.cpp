/*
 * Holds the installed ad service and tip shower in two function-local statics and supplies the
 * refusing default. Get chooses between service and default on every call, so an installation or
 * removal shows at the next call. The default turns each ad request into a log line and a call to
 * onFail.
 */
#include "defs/platform/AdService.h"

#include "util/LogUtil.h"

namespace kb::platform {
namespace {
std::shared_ptr<IAdService>& Slot() {
    static std::shared_ptr<IAdService> service;
    return service;
}
AdService::TipShower& TipSlot() {
    static AdService::TipShower shower;
    return shower;
}
} // namespace

IAdService& AdService::Get() {
    static NoAdService fallback;
    // Set drops the slot's share of the old service, so a reference obtained earlier must not be
    // kept across it.
    if (auto& s = Slot())
        return *s;
    return fallback;
}

void AdService::Set(std::shared_ptr<IAdService> service) {
    Slot() = std::move(service);
}

void AdService::SetTipShower(TipShower shower) {
    TipSlot() = std::move(shower);
}

void AdService::ShowTip(const std::string& key) {
    if (auto& s = TipSlot())
        s(key);
    else
        Kestro::LogUtil::LogWarningFormat("ad tip {0}: no window framework to show it", key);
}

void NoAdService::showVideo(const std::string& page, std::function<void()> onSuccess,
                            std::function<void()> onFail, const std::string& tipKey) {
    Kestro::LogUtil::LogFormat("showVideo {0}: {1}", page, kNotReady);
    if (!tipKey.empty())
        AdService::ShowTip(tipKey);
    // onSuccess is never called here; an empty onFail is skipped because calling an empty
    // std::function throws.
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
