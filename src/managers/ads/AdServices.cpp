/*
 * Puts the ad, start-up and play-time seams of the app context on top of AdManager and
 * UserLifeCycleMgr. The adapters keep no ad state: a call looks the manager up through
 * Kestro::app() at that moment, so it reaches whichever manager the context then holds. Install
 * makes the ad manager over the given network before it sets the three services, and Uninstall
 * clears the services before it resets the manager. Configuration arrives as JSON text through the
 * bootstrap, which is also where the fallback ad units are chosen.
 */
#include "managers/ads/AdServices.h"

#include "defs/App.h"
#include "defs/platform/AdBootstrap.h"
#include "defs/platform/AdService.h"
#include "managers/ads/AdManager.h"
#include "managers/ads/UserLifeCycleMgr.h"
#include "util/LogUtil.h"

namespace kb::ads {
namespace {

class ManagerAdService : public platform::IAdService {
public:
    float BannerHeight() override { return Kestro::app().Get<AdManager>().GetBannerHeight(); }
    void showVideo(const std::string& page, std::function<void()> onSuccess, std::function<void()> onFail,
                   const std::string& tipKey) override {
        Kestro::app().Get<AdManager>().showVideo(page, std::move(onSuccess), std::move(onFail), tipKey);
    }
    void showInterstitial(const std::string& page, std::function<void()> onSuccess,
                          std::function<void(const std::string&)> onFail) override {
        Kestro::app().Get<AdManager>().showInterstitial(page, std::move(onSuccess), std::move(onFail));
    }
    bool IsShowingAd() const override { return Kestro::app().Get<AdManager>().IsADShowing(); }
    void showBannerAd(const std::string& page) override { Kestro::app().Get<AdManager>().showBannerAd(page); }
    void hideBannerAd() override { Kestro::app().Get<AdManager>().hideBannerAd(); }
    bool IsBannerShowing() const override { return Kestro::app().Get<AdManager>().IsBannerShowing(); }
    void showNativeAd(const std::string& page) override { Kestro::app().Get<AdManager>().showNative(page); }
    void hideNativeAd() override { Kestro::app().Get<AdManager>().hideNative(); }
};

class ManagerBootstrap : public platform::IAdBootstrap {
public:
    explicit ManagerBootstrap(AdServicesOptions o) : options_(std::move(o)) {}
    void SetKeyConfig(const std::string& keyCfgJson) override {
        // This parse only decides which of the two texts to use; the manager is handed JSON text,
        // not this object.
        KeyConfig k = KeyConfig::Parse(keyCfgJson);
        // One unit of any format is enough to keep the given configuration: with only a bannerKey
        // it is used as it stands, and the fallback does not fill in the other formats. With an
        // empty fallback text the given one goes through even when it names nothing.
        bool none = k.rewardKey.empty() && k.intKeys.empty() && k.bannerKey.empty() && k.mrecId.empty();
        if (none && !options_.fallbackKeyConfigJson.empty()) {
            Kestro::LogUtil::Log(
                "ads: the key configuration names no ad unit; the network's test units apply");
            Kestro::app().Get<AdManager>().InitKeyConfig(options_.fallbackKeyConfigJson);
            return;
        }
        Kestro::app().Get<AdManager>().InitKeyConfig(keyCfgJson);
    }
    void SetAdConfig(const std::string& adConfigJson) override {
        Kestro::app().Get<AdManager>().SetAdConfig(AdConfig::Parse(adConfigJson));
    }
    // The source answers the pacing tier of the moment (the configuration service picks it by the
    // lifetime best); the manager asks it whenever it needs the pacing.
    void SetConfigSource(std::function<std::string()> source) override {
        // An empty source has to become an empty callback. Wrapped in the lambda below it would
        // look set, and calling it would throw std::bad_function_call.
        if (!source) {
            Kestro::app().Get<AdManager>().getAdConfigCallBack = nullptr;
            return;
        }
        // The lambda owns the source and parses its answer afresh on each call, so a changed tier
        // shows at the next request.
        Kestro::app().Get<AdManager>().getAdConfigCallBack = [source = std::move(source)] {
            return AdConfig::Parse(source());
        };
    }
    void InitSdk(const std::string& adConfigJson, const std::string& token, std::function<void()> onReady,
                 std::function<void(bool)> showHideLoading) override {
        Kestro::app().Get<AdManager>().InitSDK(adConfigJson, token, std::move(onReady),
                                               std::move(showHideLoading));
    }

private:
    AdServicesOptions options_;
};

class ManagerPlayTime : public platform::IPlayTime {
public:
    void UnlockCounting() override { Kestro::app().Get<UserLifeCycleMgr>().UnlockLifeCnt(); }
    // Seconds of play, read live from the counter that Tick advances.
    float gameplayTime() override { return Kestro::app().Get<UserLifeCycleMgr>().gameplayTime; }
};

} // namespace

void AdServices::Install(std::shared_ptr<platform::IAdNetwork> network, AdServicesOptions options) {
    AdManager::Reset(std::move(network));
    // Attach hooks the notices once per life cycle manager, so a repeated Install over the same
    // one does not make a frame count twice.
    Kestro::app().Get<UserLifeCycleMgr>().Attach();
    Kestro::app().adService.Set(std::make_shared<ManagerAdService>());
    Kestro::app().adBootstrap.Set(std::make_shared<ManagerBootstrap>(std::move(options)));
    Kestro::app().playTime.Set(std::make_shared<ManagerPlayTime>());
}

// The engine notices hooked by Attach stay registered; only the services and the ad manager go
// back.
void AdServices::Uninstall() {
    Kestro::app().adService.Set(nullptr);
    Kestro::app().adBootstrap.Set(nullptr);
    Kestro::app().playTime.Set(nullptr);
    AdManager::Reset(nullptr);
}

} // namespace kb::ads
