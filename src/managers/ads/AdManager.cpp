/*
 * Runs four ad formats over one IAdNetwork: it requests ads, decides whether one may be shown and
 * reports the stages to analytics. InitKeyConfig must come before InitSDK, and loads do nothing
 * until the network's initialised callback sets hasInit_, installs the listeners and makes the
 * first requests. Showing a rewarded or interstitial ad stores its source and callbacks in
 * members, waits behind the loading indicator and then calls Show; the listener lambdas read those
 * members when the outcome arrives. These two formats share isADShowing_ and reload after a close
 * or a failed show, while banner and MREC are views that are created, shown and hidden.
 */
#include "managers/ads/AdManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "defs/App.h"
#include "defs/ScreenSize.h"
#include "managers/ads/UserLifeCycleMgr.h"
#include "rules/analytics/AnalyticsTool.h"
#include "util/Clock.h"
#include "util/LogUtil.h"
#include "util/Loom.h"
#include "util/Message.h"
#include "util/Timer.h"

namespace kb::ads {
namespace {
using Kestro::LogUtil;
using platform::AdFormat;
using platform::AdInfo;

// Stands in until start-up hands the manager a network: never initialises, so nothing ever loads.
class NoNetwork : public platform::IAdNetwork {
public:
    void SetUserId(const std::string&) override {}
    void SetSdkKey(const std::string&) override {}
    // Dropping the listener means OnSdkInitialized never runs, so hasInit_ stays false and the
    // load methods return early.
    void SetInitializedListener(std::function<void(const platform::AdSdkConfiguration&)>) override {}
    void Initialize() override {}
    void SetListener(AdFormat, platform::AdFormatListener) override {}
    void Load(AdFormat, const std::string&) override {}
    bool IsReady(AdFormat, const std::string&) override { return false; }
    void Show(AdFormat, const std::string&) override {}
    void CreateView(AdFormat, const std::string&, platform::AdPosition) override {}
    void ShowView(AdFormat, const std::string&) override {}
    void HideView(AdFormat, const std::string&) override {}
    void DestroyView(AdFormat, const std::string&) override {}
    float AdaptiveBannerHeight(float) override { return 0; }
};
} // namespace

AdManager::AdManager() : AdManager(std::make_shared<NoNetwork>()) {}

void AdManager::Reset(std::shared_ptr<platform::IAdNetwork> network) {
    // A null network falls back to NoNetwork, so the other methods can use network_ without a null
    // check.
    Kestro::app().Make<AdManager>(network ? std::move(network) : std::make_shared<NoNetwork>());
}

AdManager::AdManager(std::shared_ptr<platform::IAdNetwork> network) : network_(std::move(network)) {}

const char* AdManager::FormatName(AdFormat format) {
    switch (format) {
    case AdFormat::Reward:
        return AdEvents::Reward;
    case AdFormat::Interstitial:
        return AdEvents::Interstitial;
    case AdFormat::Banner:
        return AdEvents::Banner;
    case AdFormat::MREC:
        return AdEvents::MREC;
    }
    // Reached only when the value matches none of the cases above, for example after a cast from
    // an integer.
    return "";
}

// ---- configuration and start-up ---------------------------------------------------------------------

void AdManager::InitKeyConfig(const std::string& keyConfigJson) {
    // InitSDK reads the network key from this record and the first loads read the unit ids, so it
    // has to be filled before either happens.
    keyConfig_ = KeyConfig::Parse(keyConfigJson);
}

std::optional<AdConfig> AdManager::adConfig() const {
    // The callback wins whenever it is set and is asked again on each call, so the pacing values
    // can change between two ads. The record parsed in InitSDK serves only without a callback.
    if (getAdConfigCallBack)
        return getAdConfigCallBack();
    return adConfig_;
}

void AdManager::ShowHideLoading(bool show) {
    if (showHideLoadingAction)
        showHideLoadingAction(show);
}

void AdManager::OnTip(const std::string& msg) {
    if (onTip)
        onTip(msg);
}

void AdManager::InitSDK(const std::string& adConfigJson, const std::string& userId, Action OnFinish,
                        std::function<void(bool)> showHideLoading) {
    showHideLoadingAction = std::move(showHideLoading);
    Kestro::app().Get<UserLifeCycleMgr>().Init();
    adConfig_ = AdConfig::Parse(adConfigJson);
    Kestro::app().Get<AnalyticsTool>().EventBuild("AD_MAX_INIT_START", nullptr);
    // The network keeps the listener and may call it late, so the listener tests this reference
    // before it touches the manager.
    Kestro::OwnerRef alive = life_.alive();
    // Registered ahead of Initialize, so that a network which finishes at once still finds its
    // listener.
    network_->SetInitializedListener([this, alive, OnFinish](const platform::AdSdkConfiguration& cfg) {
        if (!alive.expired())
            OnSdkInitialized(cfg, OnFinish);
    });
    // User id and key are both handed over before Initialize; an empty id is left unset rather
    // than sent as an empty string.
    if (!userId.empty())
        network_->SetUserId(userId);
    network_->SetSdkKey(keyConfig_.maxSdkKey);
    network_->Initialize();
}

void AdManager::OnSdkInitialized(const platform::AdSdkConfiguration& cfg, const Action& onFinish) {
    // Stored before the first load because SendDataReport puts it into each event.
    countryCode_ = cfg.CountryCode;
    EventParams params;
    params.Set("IsSuccessfullyInitialized", cfg.IsSuccessfullyInitialized);
    params.Set("CountryCode", cfg.CountryCode);
    params.Set("ConsentDialogState", cfg.ConsentDialogState);
    Kestro::app().Get<AnalyticsTool>().EventBuild("AD_MAX_INIT_FINISH", &params);
    // Must precede the loads below, which return early while it is false. Each format's listener
    // is also installed before that format's first request, so that an early answer is not lost.
    hasInit_ = true;
    ListenInterstitial();
    loadInterstitial("AdInit", {});
    ListenRewarded();
    loadVideo("AdInit");
    ListenBanner();
    loadBannerAd("AdInit");
    ListenMrec();
    loadNative("AdInit", platform::AdPosition::BottomCenter);
    // Runs once the requests have been issued; it does not mean that an ad has arrived.
    if (onFinish)
        onFinish();
}

void AdManager::LoadAll(const std::string& source) {
    // The empty callback leaves an earlier loaded callback in place. The calls differ when an ad
    // is already there: rewarded skips the request, while the other formats ask again.
    loadInterstitial(source, {});
    loadVideo(source);
    loadBannerAd(source);
    loadNative(source, platform::AdPosition::BottomCenter);
}

void AdManager::AfterLoadingDelay(Action show) {
    ShowHideLoading(true);
    std::optional<AdConfig> cfg = adConfig();
    // Without a configuration the record's own default delay applies. A negative delay is raised
    // to 0 below, so -1 shows the ad with no added wait.
    float delay = cfg ? cfg->adLoadingTime : AdConfig{}.adLoadingTime;
    Kestro::OwnerRef alive = life_.alive();
    Kestro::Timer::Register(std::max(0.0f, delay), [this, alive, show = std::move(show)] {
        // The timer can outlive the manager. The show actions passed in capture the manager
        // without a test of their own, so this one protects them too.
        if (alive.expired())
            return;
        // The indicator is taken down before the ad call, so it does not stay up over or behind
        // the ad.
        ShowHideLoading(false);
        show();
    });
}

// ---- rewarded ---------------------------------------------------------------------------------------

void AdManager::loadVideo(const std::string& source) {
    // A rewarded ad that is already waiting is kept: no second request is made and none is
    // reported.
    if (!hasInit_ || keyConfig_.rewardKey.empty() || isVideoReady())
        return;
    // The listener's events carry no source, so the response reports read it from here. It is
    // separate from videoSource_, since an ad can be requested from one place and shown from
    // another.
    videoLoadSource_ = source;
    SendDataReport(source, AdEvents::AD_REQUEST, AdEvents::Reward, keyConfig_.rewardKey, nullptr, nullptr);
    network_->Load(AdFormat::Reward, keyConfig_.rewardKey);
}

bool AdManager::isVideoReady() {
    // The key is tested first, so the network is never asked about an empty unit id.
    return !keyConfig_.rewardKey.empty() && network_->IsReady(AdFormat::Reward, keyConfig_.rewardKey);
}

void AdManager::showVideo(const std::string& source, Action onSucceed, Action onFailed,
                          const std::string& errMsg) {
    videoSource_ = source;
    // When nothing is ready the callbacks passed in are not stored: onFailed runs at once, then
    // the tip is shown.
    if (!isVideoReady()) {
        if (onFailed)
            onFailed();
        OnTip(errMsg);
        return;
    }
    // The outcome arrives later through the listener, so both callbacks wait in members. They
    // replace whatever an earlier call left there.
    onShowVideoSucceedEvent_ = std::move(onSucceed);
    onShowVideoFailedEvent_ = std::move(onFailed);
    // Set before the delay, so the wait behind the loading indicator already counts as showing.
    // The hidden and displayFailed handlers reset it.
    isADShowing_ = true;
    AfterLoadingDelay([this] { network_->Show(AdFormat::Reward, keyConfig_.rewardKey); });
}

void AdManager::ClearVideoCallbacks() {
    // The two go together because a showing has one outcome: once success has run, a later failure
    // event finds nothing to call, and the other way round.
    onShowVideoSucceedEvent_ = {};
    onShowVideoFailedEvent_ = {};
}

void AdManager::RunVideoSuccessOnce() {
    // Both rewardReceived and hidden come here; whichever arrives first runs the callback and the
    // other finds it empty. The members are cleared before the call, so a callback that starts
    // another showVideo can store new callbacks without losing them. The explicit clear is needed
    // because a moved-from std::function is not guaranteed to be empty.
    Action success = std::move(onShowVideoSucceedEvent_);
    ClearVideoCallbacks();
    if (success)
        success();
}

float AdManager::RetryDelay(int32_t failures) {
    // Doubles with each failure in a row up to a ceiling: 1 failure gives 2, 3 give 8, and 6 or
    // more give 64. The clamp also keeps a negative count from giving a fraction.
    return std::pow(2.0f, static_cast<float>(std::clamp(failures, 0, 6)));
}

void AdManager::ListenRewarded() {
    platform::AdFormatListener l;
    const char* fmt = AdEvents::Reward;
    Kestro::OwnerRef alive = life_.alive();
    l.loaded = [this, fmt](const std::string& unit, const AdInfo& info) {
        SendDataReport(videoLoadSource_, AdEvents::AD_RESPONSE, fmt, unit, &info, nullptr);
        // Only a successful load resets the count, so the next failure starts again from the
        // shortest retry delay.
        retryAttemptVideo_ = 0;
    };
    l.loadFailed = [this, fmt, alive](const std::string& unit, const platform::AdError& error) {
        std::string text = error.ToString();
        SendDataReport(videoLoadSource_, AdEvents::AD_RESPONSE_FAILD, fmt, unit, nullptr, &text);
        // Counted before RetryDelay reads it, so the first failure waits 2 and not 1.
        ++retryAttemptVideo_;
        Kestro::Loom::QueueOnMainThread(
            [this, alive] {
                // The queued retry may run after the manager is gone, so it checks before calling
                // loadVideo.
                if (!alive.expired())
                    loadVideo("LoadFaildReload");
            },
            RetryDelay(retryAttemptVideo_));
    };
    l.displayFailed = [this, fmt](const std::string& unit, const platform::AdError& error,
                                  const AdInfo& info) {
        std::string text = error.ToString();
        SendDataReport(videoSource_, AdEvents::AD_SHOW_FAILD, fmt, unit, &info, &text);
        // The ad never reached the screen: the back key and the resume rule work again.
        isADShowing_ = false;
        loadVideo("ShowFaildReload");
        // Taken out and cleared before it runs, as in RunVideoSuccessOnce, so that the callback
        // can start a new showing.
        Action failed = std::move(onShowVideoFailedEvent_);
        ClearVideoCallbacks();
        if (failed)
            failed();
        OnTip(AD_ERR_MSG);
    };
    l.displayed = [this, fmt](const std::string& unit, const AdInfo& info) {
        SendDataReport(videoSource_, AdEvents::AD_SHOW, fmt, unit, &info, nullptr);
    };
    l.clicked = [this, fmt](const std::string& unit, const AdInfo& info) {
        SendDataReport(videoSource_, AdEvents::AD_CLICK, fmt, unit, &info, nullptr);
    };
    l.hidden = [this, fmt](const std::string& unit, const AdInfo& info) {
        RunVideoSuccessOnce();
        // The suffix tells automatic reloads apart in the reports: a showing from "shop" is
        // followed by a request from "shop_closeReload", while its close event keeps "shop".
        loadVideo(videoSource_ + "_closeReload");
        SendDataReport(videoSource_, AdEvents::AD_CLOSE, fmt, unit, &info, nullptr);
        isADShowing_ = false;
    };
    l.rewardReceived = [this](const std::string&, const std::string&, int, const AdInfo&) {
        RunVideoSuccessOnce();
    };
    network_->SetListener(AdFormat::Reward, std::move(l));
}

// ---- interstitial -----------------------------------------------------------------------------------

void AdManager::loadInterstitial(const std::string& source, Action onLoaded) {
    LogUtil::Log("Interstitial loadAllInterstitial call");
    if (!hasInit_) {
        LogUtil::Log("Interstitial loadAllInterstitial call cancel by not init");
        return;
    }
    // An empty argument keeps the callback already stored, so the automatic reloads, which pass
    // {}, do not wipe a caller's.
    if (onLoaded)
        onAdInterstitialLoadedEvent_ = std::move(onLoaded);
    // Each unit is requested, including one that already holds an ad; showInterstitial later picks
    // among those that are ready.
    for (const auto& id : keyConfig_.intKeys)
        loadNextInterstitial(id, source);
}

void AdManager::loadNextInterstitial(const std::string& adUnitId, const std::string& source) {
    // KeyConfig::Parse keeps empty strings in the list, so they are skipped here and again in the
    // readiness tests.
    if (adUnitId.empty())
        return;
    LogUtil::Log("Interstitial loadNextInterstitial:" + adUnitId);
    interstitialLoadSource_ = source;
    SendDataReport(source, AdEvents::AD_REQUEST, AdEvents::Interstitial, adUnitId, nullptr, nullptr);
    network_->Load(AdFormat::Interstitial, adUnitId);
}

bool AdManager::isInterstitialReady() {
    return std::any_of(keyConfig_.intKeys.begin(), keyConfig_.intKeys.end(), [this](const std::string& id) {
        return !id.empty() && network_->IsReady(AdFormat::Interstitial, id);
    });
}

void AdManager::showInterstitial(const std::string& source, Action onSucceed, FailReason onFailed) {
    // Captures onFailed by reference, which holds because it is used only before this call
    // returns. It returns void, so each test below can refuse with a single return statement.
    auto fail = [&onFailed](const std::string& reason) {
        if (onFailed)
            onFailed(reason);
    };
    // The tests run from configuration through play time and gap to a ready ad, and the first that
    // fails supplies the reason. No member changes until all have passed, so a refusal leaves the
    // source and callback of an earlier showing alone.
    std::optional<AdConfig> cfg = adConfig();
    if (!cfg)
        return fail("adConfig is null");
    // Seconds since the last interstitial closed. Before the first one the span is infinite, so
    // the gap test cannot block it.
    double span = lastIntAdTime_ ? (Kestro::Clock::UtcMillis() - *lastIntAdTime_) / 1000.0
                                 : std::numeric_limits<double>::infinity();
    // Play time beyond the starting threshold: with IntAdStartTime 60 and 45 played, life is -15
    // and the ad is refused; at exactly 60 it is 0 and passes.
    float life = Kestro::app().Get<UserLifeCycleMgr>().gameplayTime - static_cast<float>(cfg->IntAdStartTime);
    if (life < 0)
        return fail(fmt::format("LifeLimit in {}", life));
    // With a gap of 30, an ad closed 20 seconds ago refuses this one; at exactly 30 it passes.
    if (span < cfg->IntAdShowTimedt)
        return fail("Int Ad ShowTime Limit");
    // Takes the first ready unit, so the order of intKeys is the order of preference.
    auto ready =
        std::find_if(keyConfig_.intKeys.begin(), keyConfig_.intKeys.end(), [this](const std::string& id) {
            return !id.empty() && network_->IsReady(AdFormat::Interstitial, id);
        });
    if (ready == keyConfig_.intKeys.end())
        return fail("No Ad Loaded");
    interstitialSource_ = source;
    onAdInterstitialShowSucceedEvent_ = std::move(onSucceed);
    isADShowing_ = true;
    // The unit id is copied into the lambda, so the choice stays valid through the delay even if
    // keyConfig_ is replaced meanwhile.
    AfterLoadingDelay([this, unit = *ready] { network_->Show(AdFormat::Interstitial, unit); });
}

void AdManager::ListenInterstitial() {
    platform::AdFormatListener l;
    const char* fmt = AdEvents::Interstitial;
    l.loaded = [this, fmt](const std::string& unit, const AdInfo& info) {
        LogUtil::Log("Interstitial OnAdInterstitialLoadedEvent:" + unit);
        SendDataReport(interstitialLoadSource_, AdEvents::AD_RESPONSE, fmt, unit, &info, nullptr);
        // The callback is not cleared after use, so it runs for each unit that loads, including
        // later reloads. It must tolerate repeated calls.
        if (onAdInterstitialLoadedEvent_)
            onAdInterstitialLoadedEvent_();
    };
    l.loadFailed = [this, fmt](const std::string& unit, const platform::AdError& error) {
        LogUtil::Log("Interstitial OnAdInterstitialLoadFailedEvent:" + unit);
        std::string text = error.ToString();
        SendDataReport(interstitialLoadSource_, AdEvents::AD_RESPONSE_FAILD, fmt, unit, nullptr, &text);
    };
    l.displayFailed = [this, fmt](const std::string& unit, const platform::AdError& error,
                                  const AdInfo& info) {
        std::string text = error.ToString();
        SendDataReport(interstitialSource_, AdEvents::AD_SHOW_FAILD, fmt, unit, &info, &text);
        // The ad never reached the screen: the back key and the resume rule work again.
        isADShowing_ = false;
        // Dropped without being run, so that a later hidden event cannot report this failed
        // showing as a success.
        onAdInterstitialShowSucceedEvent_ = {};
        loadInterstitial(interstitialSource_ + "_showFaildReload", {});
    };
    l.displayed = [this, fmt](const std::string& unit, const AdInfo& info) {
        SendDataReport(interstitialSource_, AdEvents::AD_SHOW, fmt, unit, &info, nullptr);
        Kestro::Message::Send<AdMsgType::AddRevenue>(info.revenue);
    };
    l.clicked = [this, fmt](const std::string& unit, const AdInfo& info) {
        SendDataReport(interstitialSource_, AdEvents::AD_CLICK, fmt, unit, &info, nullptr);
        Kestro::Message::Send<AdMsgType::InterstitialAdClicked>();
    };
    l.hidden = [this, fmt](const std::string& unit, const AdInfo& info) {
        // The gap is measured from the close, not from the start of the ad. It is set before the
        // success callback, so a showInterstitial made from there already meets the gap test.
        lastIntAdTime_ = Kestro::Clock::UtcMillis();
        // Moved out and cleared first, so the callback runs once and may store a successor.
        Action success = std::move(onAdInterstitialShowSucceedEvent_);
        onAdInterstitialShowSucceedEvent_ = {};
        if (success)
            success();
        loadInterstitial(interstitialSource_ + "_closeReload", {});
        SendDataReport(interstitialSource_, AdEvents::AD_CLOSE, fmt, unit, &info, nullptr);
        isADShowing_ = false;
    };
    network_->SetListener(AdFormat::Interstitial, std::move(l));
}

// ---- banner -----------------------------------------------------------------------------------------

void AdManager::loadBannerAd(const std::string& source, platform::AdPosition) {
    if (!hasInit_ || keyConfig_.bannerKey.empty())
        return;
    bannerLoadSource_ = source;
    SendDataReport(source, AdEvents::AD_REQUEST, AdEvents::Banner, keyConfig_.bannerKey, nullptr, nullptr);
    // The position argument is ignored here: the banner view is created at the bottom centre
    // whatever the caller passes.
    network_->CreateView(AdFormat::Banner, keyConfig_.bannerKey, platform::AdPosition::BottomCenter);
}

void AdManager::showBannerAd(const std::string& source) {
    // A call while the banner is up changes nothing, so bannerSource_ keeps the source that opened
    // it and no second show event is sent.
    if (keyConfig_.bannerKey.empty() || !isBannerLoaded_ || isBannerShowing_)
        return;
    bannerSource_ = source;
    isBannerShowing_ = true;
    network_->ShowView(AdFormat::Banner, keyConfig_.bannerKey);
    SendDataReport(source, AdEvents::AD_SHOW, AdEvents::Banner, keyConfig_.bannerKey, &BannerInfo_, nullptr);
}

void AdManager::hideBannerAd() {
    if (keyConfig_.bannerKey.empty() || !isBannerShowing_)
        return;
    network_->HideView(AdFormat::Banner, keyConfig_.bannerKey);
    isBannerShowing_ = false;
    // Uses the source stored at show time, so show and close events pair up. The unit and ad
    // details are those of the latest load, which may be newer than the ad first shown.
    SendDataReport(bannerSource_, AdEvents::AD_CLOSE, AdEvents::Banner, BannerAdUnitId_, &BannerInfo_,
                   nullptr);
}

float AdManager::GetBannerHeight() {
    // With NoNetwork in place the height is 0, so a layout built on it reserves no room.
    return network_->AdaptiveBannerHeight(ScreenInfo::Get().width);
}

void AdManager::ListenBanner() {
    platform::AdFormatListener l;
    l.loaded = [this](const std::string& unit, const AdInfo& info) {
        BannerAdUnitId_ = unit;
        BannerInfo_ = info;
        // Until the first load arrives showBannerAd returns without doing anything; it does not
        // remember the request.
        isBannerLoaded_ = true;
    };
    l.clicked = [this](const std::string& unit, const AdInfo& info) {
        SendDataReport(bannerSource_, AdEvents::AD_CLICK, AdEvents::Banner, unit, &info, nullptr);
        Kestro::Message::Send<AdMsgType::BannerAdClicked>();
    };
    network_->SetListener(AdFormat::Banner, std::move(l));
}

// ---- MREC -------------------------------------------------------------------------------------------

void AdManager::loadNative(const std::string& source, platform::AdPosition pos) {
    if (!hasInit_)
        return;
    // Cleared as soon as a new load is asked for, and also when no unit id is configured, so
    // showNative refuses until the loaded event sets it again.
    isMrecLoaded_ = false;
    if (keyConfig_.mrecId.empty())
        return;
    nativeLoadSource_ = source;
    SendDataReport(source, AdEvents::AD_REQUEST, AdEvents::MREC, keyConfig_.mrecId, nullptr, nullptr);
    network_->CreateView(AdFormat::MREC, keyConfig_.mrecId, pos);
}

void AdManager::showNative(const std::string& source) {
    if (!hasInit_ || !isMrecLoaded_)
        return;
    // An MREC already on screen is closed first, so its close event goes out under the old source
    // before nativeSource_ is overwritten.
    if (isMrecShowed_)
        hideNative();
    nativeSource_ = source;
    if (!keyConfig_.mrecId.empty())
        network_->ShowView(AdFormat::MREC, keyConfig_.mrecId);
    isMrecShowed_ = true;
    SendDataReport(source, AdEvents::AD_SHOW, AdEvents::MREC, MrecAdUnitId_, &MrecInfo_, nullptr);
}

void AdManager::hideNative() {
    if (!hasInit_ || !isMrecShowed_)
        return;
    // The view is only hidden and still exists, so showNative can bring it back without a new
    // load.
    network_->HideView(AdFormat::MREC, keyConfig_.mrecId);
    SendDataReport(nativeSource_, AdEvents::AD_CLOSE, AdEvents::MREC, MrecAdUnitId_, &MrecInfo_, nullptr);
    isMrecShowed_ = false;
}

void AdManager::cleanNative() {
    // Destroys the view, where hideNative keeps it. Because both test and reset isMrecShowed_,
    // calling one after the other sends a single close event.
    if (!isMrecShowed_)
        return;
    network_->DestroyView(AdFormat::MREC, keyConfig_.mrecId);
    SendDataReport(nativeSource_, AdEvents::AD_CLOSE, AdEvents::MREC, MrecAdUnitId_, &MrecInfo_, nullptr);
    isMrecShowed_ = false;
}

void AdManager::ListenMrec() {
    platform::AdFormatListener l;
    const char* fmt = AdEvents::MREC;
    l.loaded = [this, fmt](const std::string& unit, const AdInfo& info) {
        MrecAdUnitId_ = unit;
        MrecInfo_ = info;
        isMrecLoaded_ = true;
        // Load results are reported under the configured id, to match the request event; show and
        // close use the id that the network returned.
        SendDataReport(nativeLoadSource_, AdEvents::AD_RESPONSE, fmt, keyConfig_.mrecId, &info, nullptr);
    };
    l.loadFailed = [this, fmt](const std::string&, const platform::AdError& error) {
        std::string text = error.ToString();
        SendDataReport(nativeLoadSource_, AdEvents::AD_RESPONSE_FAILD, fmt, keyConfig_.mrecId, nullptr,
                       &text);
        // After a failed load showNative refuses until a later load succeeds.
        isMrecLoaded_ = false;
    };
    l.clicked = [this, fmt](const std::string& unit, const AdInfo& info) {
        SendDataReport(nativeSource_, AdEvents::AD_CLICK, fmt, unit, &info, nullptr);
        Kestro::Message::Send<AdMsgType::AddRevenue>(info.revenue);
    };
    network_->SetListener(AdFormat::MREC, std::move(l));
}

// ---- reporting --------------------------------------------------------------------------------------

void AdManager::SendDataReport(const std::string& source, const std::string& sendType,
                               const std::string& adFormat, const std::string& adUnitId, const AdInfo* info,
                               const std::string* errorInfo) {
    EventParams p;
    p.Set("countryCode", countryCode_);
    p.Set("adUnitId", adUnitId);
    p.Set("adFormat", adFormat);
    // Requests and failed loads pass no ad information, so these four fields are missing from
    // their events rather than sent empty.
    if (info) {
        // Revenue goes out twice, as text and as a number: 0.25 becomes "0.25" here and stays 0.25
        // in the next field.
        p.Set("revenue", fmt::format("{}", info->revenue));
        p.Set("vl_revenue", info->revenue);
        p.Set("networkName", info->networkName);
        p.Set("placement", info->placement);
    }
    if (errorInfo)
        p.Set("error", *errorInfo);
    p.Set("source", source);
    // The event name joins stage and format with an underscore, so each format has its own event
    // for each stage.
    Kestro::app().Get<AnalyticsTool>().EventBuild(sendType + "_" + adFormat, &p);
}

} // namespace kb::ads
