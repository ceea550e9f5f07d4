#pragma once
// The desktop ad network: it behaves as a mediation network's test mode. Loads answer after a latency
// with a fill rate and failure rates from LocalAdSettings; rewarded and interstitial ads are full-screen
// views it draws itself on the UI's top layer, labelled "Test ad", with a countdown and a close button
// and a house creative (the game's modes and items); banner and MREC are drawn in their reserved areas
// at the bottom of the screen. Every notification arrives on the main thread (from the frame's timers).
// While a full-screen ad is up the game's time stands still, and the back key is the ad's: it closes the
// ad once the close button shows, as a phone's back key does.
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>

#include "defs/platform/AdNetwork.h"
#include "platform/services/ads/LocalAdSettings.h"
#include "platform/ui/GObject.h"
#include "platform/ui/GRoot.h"
#include "util/Timer.h"

namespace kb::services {

class LocalAdNetwork : public platform::IAdNetwork {
public:
    static constexpr const char* kNetworkName = "KestroHouse";
    static constexpr const char* kLabel = "Test ad";
    static constexpr float kBannerHeight = 120;
    static constexpr float kMrecWidth = 540, kMrecHeight = 450;
    // The network's own test units, for a build whose key configuration names none.
    static constexpr const char* kTestKeyConfig =
        R"({"maxSdkKey":"local-test","rewardKey":"test-rewarded","intKeys":["test-interstitial-1",)"
        R"("test-interstitial-2"],"bannerKey":"test-banner","mrecId":"test-mrec"})";
    static constexpr float kCloseX = 930, kCloseY = 60, kCloseSize = 110;

    explicit LocalAdNetwork(LocalAdSettings settings);
    ~LocalAdNetwork() override;

    void SetUserId(const std::string& userId) override { userId_ = userId; }
    void SetSdkKey(const std::string& key) override { sdkKey_ = key; }
    void SetInitializedListener(std::function<void(const platform::AdSdkConfiguration&)> onInit) override;
    void Initialize() override;
    void SetListener(platform::AdFormat format, platform::AdFormatListener listener) override;
    void Load(platform::AdFormat format, const std::string& unit) override;
    bool IsReady(platform::AdFormat format, const std::string& unit) override;
    void Show(platform::AdFormat format, const std::string& unit) override;
    void CreateView(platform::AdFormat format, const std::string& unit, platform::AdPosition pos) override;
    void ShowView(platform::AdFormat format, const std::string& unit) override;
    void HideView(platform::AdFormat format, const std::string& unit) override;
    void DestroyView(platform::AdFormat format, const std::string& unit) override;
    float AdaptiveBannerHeight(float width) override;

    const LocalAdSettings& settings() const { return settings_; }
    // The full-screen ad on screen, if any: its seconds left (0 once the close button shows).
    bool IsFullScreenShowing() const;
    int SecondsLeft() const { return secondsLeft_; }
    // Taps the close button of the full-screen ad (what a player's tap on it does).
    void CloseFullScreen();

private:
    void Answer(platform::AdFormat format, const std::string& unit, bool view);
    platform::AdInfo Info(const std::string& placement) const;
    bool Roll(float rate);
    const platform::AdFormatListener& L(platform::AdFormat f) { return listeners_[f]; }
    void OpenFullScreen(platform::AdFormat format, const std::string& unit);
    void Tick();
    ui::GComponent* BuildView(platform::AdFormat format, int creative);
    void RemoveView(std::pair<platform::AdFormat, std::string> key);
    // Banner and MREC views are made again for the new screen size, in their places at the bottom of
    // what is visible, with the same creative and visibility.
    void ReanchorViews();
    // The full-screen ad on show is made again for the new screen size, with its creative, countdown
    // and close button as they were, so it fills the new screen and its controls stay on it.
    void RelayoutFullScreen();
    void WatchResize(ui::GRoot* root);

    LocalAdSettings settings_;
    std::mt19937 rng_;
    Kestro::LifeToken life_; // what the callbacks that capture this check
    std::string userId_, sdkKey_;
    std::function<void(const platform::AdSdkConfiguration&)> onInit_;
    std::map<platform::AdFormat, platform::AdFormatListener> listeners_;
    std::set<std::pair<platform::AdFormat, std::string>> ready_;
    std::set<std::pair<platform::AdFormat, std::string>> pending_;
    std::map<std::pair<platform::AdFormat, std::string>, ui::ObjRef> views_;
    std::map<std::pair<platform::AdFormat, std::string>, int> viewCreative_;
    ui::ObjRef watchedRoot_;
    int resizeListener_ = 0;
    int creative_ = 0;

    // The full-screen ad in progress.
    platform::AdFormat fullFormat_ = platform::AdFormat::Reward;
    std::string fullUnit_;
    bool fullShowing_ = false;
    bool rewardGiven_ = false;
    int fullCreative_ = 0;
    int secondsLeft_ = 0;
    float previousTimeScale_ = 1;
    ui::ObjRef fullView_;
    ui::ObjRef countdownText_;
    ui::ObjRef closeButton_;
    std::shared_ptr<Kestro::Timer> countdownTimer_;
    std::shared_ptr<Kestro::Timer> backKeyWatch_;
};

} // namespace kb::services
