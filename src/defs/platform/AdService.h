#pragma once
// What windows and the click binder ask of the ad manager. The real manager (with its SDK, pacing and
// formats) installs itself here at start-up; until then the default answers as an empty ad network
// would: no rewarded video is ever ready (the player sees the given tip), no interstitial may be shown.
#include <functional>
#include <memory>
#include <string>

#include "defs/platform/ServiceSlot.h"

namespace kb::platform {

class IAdService {
public:
    virtual ~IAdService() = default;
    // A rewarded video for `page`. onSuccess when the player earned the reward, onFail otherwise; when
    // nothing can be shown the tip `tipKey` (a text key) is shown to the player first.
    virtual void showVideo(const std::string& page, std::function<void()> onSuccess,
                           std::function<void()> onFail, const std::string& tipKey) = 0;
    // An interstitial for `page`: onSuccess once it has been shown and closed, onFail with the reason
    // when none may be shown now. An ad that was shown but fails to display calls neither.
    virtual void showInterstitial(const std::string& page, std::function<void()> onSuccess,
                                  std::function<void(const std::string& reason)> onFail) = 0;
    // A full-screen ad is on screen (the back key is left to it).
    virtual bool IsShowingAd() const = 0;
    virtual void showBannerAd(const std::string& page) = 0;
    virtual void hideBannerAd() = 0;
    virtual bool IsBannerShowing() const = 0;
    // Height in design units of the strip a banner takes at the bottom of the screen; 0 when banners are
    // never shown. Windows that carry a banner keep that strip free of their own controls.
    virtual float BannerHeight() { return 0; }
    virtual void showNativeAd(const std::string& page) = 0;
    virtual void hideNativeAd() = 0;
};

// Shows a tip text key to the player through the context's tip shower (the window framework installs
// it; until then tips are logged).
void ShowAdTip(const std::string& key);

// No network: every video is "not ready", every interstitial refused, banners never shown.
class NoAdService : public IAdService {
public:
    static constexpr const char* kNotReady = "not ready";
    void showVideo(const std::string& page, std::function<void()> onSuccess, std::function<void()> onFail,
                   const std::string& tipKey) override;
    void showInterstitial(const std::string& page, std::function<void()> onSuccess,
                          std::function<void(const std::string& reason)> onFail) override;
    bool IsShowingAd() const override { return false; }
    void showBannerAd(const std::string&) override {}
    void hideBannerAd() override {}
    bool IsBannerShowing() const override { return false; }
    void showNativeAd(const std::string&) override {}
    void hideNativeAd() override {}
};

using AdService = ServiceSlot<IAdService, NoAdService>;

} // namespace kb::platform
