#pragma once
// The one place the game talks to the ad network: four formats (interstitials over several units tried
// in a fixed order, one rewarded unit, one banner, one MREC), kept loaded, gated by the pacing values,
// with a short loading overlay before each full-screen ad, and every request, response, show, click and
// close reported as an analytics event. Process-wide, main thread only; no per-frame work of its own.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "defs/App.h"
#include "defs/platform/AdNetwork.h"
#include "managers/ads/AdConfig.h"
#include "util/LifeToken.h"
#include "util/Message.h"

namespace kb::ads {

// Messages this manager posts on the bus.
enum class AdMsgType : int { BannerAdClicked = 0, AddRevenue = 1, InterstitialAdClicked = 2 };

} // namespace kb::ads

// AddRevenue carries the ad's revenue; the others nothing.
template <> struct Kestro::MsgPayloadOf<kb::ads::AdMsgType::AddRevenue> { using type = double; };

namespace kb::ads {

// Event vocabulary of the ad reports.
struct AdEvents {
    static constexpr const char* AD_REQUEST = "AD_Request";
    static constexpr const char* AD_RESPONSE = "AD_Response_Success";
    static constexpr const char* AD_RESPONSE_FAILD = "AD_Response_Faild";
    static constexpr const char* AD_SHOW = "AD_Show";
    static constexpr const char* AD_SHOW_FAILD = "AD_Show_Faild";
    static constexpr const char* AD_CLICK = "AD_Click";
    static constexpr const char* AD_CLOSE = "AD_Close";
    static constexpr const char* AD_UNIT = "adunit";
    static constexpr const char* AD_TYPE = "adtype";
    static constexpr const char* AD_INFO = "adInfoStr";
    static constexpr const char* Splash = "Splash";
    static constexpr const char* Reward = "Reward";
    static constexpr const char* Banner = "Banner";
    static constexpr const char* MREC = "MREC";
    static constexpr const char* Interstitial = "Interstitial";
    static constexpr const char* SOURCE = "source";
};

class AdManager {
public:
    static constexpr const char* AD_ERR_MSG = "no_video_hints";
    using Action = std::function<void()>;
    using FailReason = std::function<void(const std::string& reason)>;

    // A fresh manager over `network` (tests, and start-up once the network is chosen).
    static void Reset(std::shared_ptr<platform::IAdNetwork> network);

    // Configuration and start-up.
    void InitKeyConfig(const std::string& keyConfigJson);
    void InitSDK(const std::string& adConfigJson, const std::string& userId, Action OnFinish,
                 std::function<void(bool)> showHideLoadingAction);
    std::optional<AdConfig> adConfig() const;
    void SetAdConfig(std::optional<AdConfig> config) { adConfig_ = config; }
    std::function<std::optional<AdConfig>()> getAdConfigCallBack;
    std::function<void(const std::string& key)> onTip;
    std::function<void(bool)> showHideLoadingAction;
    void ShowHideLoading(bool show);
    void OnTip(const std::string& msg);
    bool IsADShowing() const { return isADShowing_; }
    bool hasInit() const { return hasInit_; }
    const KeyConfig& keyConfig() const { return keyConfig_; }
    const std::string& countryCode() const { return countryCode_; }
    void LoadAll(const std::string& source);

    // Rewarded video.
    void loadVideo(const std::string& source);
    bool isVideoReady();
    void showVideo(const std::string& source, Action onSucceed, Action onFailed, const std::string& errMsg);

    // Interstitials.
    void loadInterstitial(const std::string& source, Action onLoaded);
    void loadNextInterstitial(const std::string& adUnitId, const std::string& source);
    bool isInterstitialReady();
    void showInterstitial(const std::string& source, Action onSucceed, FailReason onFailed);

    // Banner.
    void loadBannerAd(const std::string& source,
                      platform::AdPosition pos = platform::AdPosition::BottomCenter);
    void showBannerAd(const std::string& source);
    void hideBannerAd();
    bool IsBannerReady() const { return isBannerLoaded_; }
    bool IsBannerShowing() const { return isBannerShowing_; }
    float GetBannerHeight();

    // MREC.
    void loadNative(const std::string& source, platform::AdPosition pos);
    void showNative(const std::string& source);
    void hideNative();
    bool readyNative() const { return isMrecLoaded_; }
    bool isNativeShowing() const { return isMrecShowed_; }
    void cleanNative();

    // Reporting: "<sendType>_<adFormat>" with countryCode, adUnitId, adFormat, then the ad information
    // (revenue, vl_revenue, networkName, placement), the error, and the source.
    void SendDataReport(const std::string& source, const std::string& sendType, const std::string& adFormat,
                        const std::string& adUnitId, const platform::AdInfo* info,
                        const std::string* errorInfo);

    // Seconds before the next rewarded load after this many failures in a row: 2^min(6, n).
    static float RetryDelay(int32_t failures);
    int32_t retryAttemptVideo() const { return retryAttemptVideo_; }
    const std::string& videoSource() const { return videoSource_; }
    const std::string& interstitialSource() const { return interstitialSource_; }
    // Local time (Clock milliseconds) the last interstitial closed; nullopt before the first.
    std::optional<int64_t> lastIntAdTime() const { return lastIntAdTime_; }

    // Which format name a report uses.
    static const char* FormatName(platform::AdFormat format);

private:
    friend class Kestro::App; // the context makes it
    // Over a network that never initialises, until start-up hands it one.
    AdManager();
    explicit AdManager(std::shared_ptr<platform::IAdNetwork> network);
    void OnSdkInitialized(const platform::AdSdkConfiguration& cfg, const Action& onFinish);
    void ListenRewarded();
    void ListenInterstitial();
    void ListenBanner();
    void ListenMrec();
    void AfterLoadingDelay(Action show);
    void ClearVideoCallbacks();
    void RunVideoSuccessOnce();

    std::shared_ptr<platform::IAdNetwork> network_;
    Kestro::LifeToken life_; // what the callbacks that capture this check
    KeyConfig keyConfig_;
    std::optional<AdConfig> adConfig_;
    std::string countryCode_;
    bool isADShowing_ = false;
    bool hasInit_ = false;

    Action onShowVideoSucceedEvent_;
    Action onShowVideoFailedEvent_;
    std::string videoSource_, videoLoadSource_;
    int32_t retryAttemptVideo_ = 0;

    std::string BannerAdUnitId_;
    platform::AdInfo BannerInfo_;
    std::string bannerSource_, bannerLoadSource_;
    bool isBannerShowing_ = false, isBannerLoaded_ = false;

    Action onAdInterstitialLoadedEvent_;
    Action onAdInterstitialShowSucceedEvent_;
    std::string interstitialSource_, interstitialLoadSource_;
    std::optional<int64_t> lastIntAdTime_;

    std::string MrecAdUnitId_;
    platform::AdInfo MrecInfo_;
    bool isMrecLoaded_ = false, isMrecShowed_ = false;
    std::string nativeSource_, nativeLoadSource_;
};

} // namespace kb::ads
