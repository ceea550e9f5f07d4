#include "startup/ContextBuild.h"

#include <cstdlib>
#include <exception>

#include "defs/App.h"
#include "defs/ScreenSize.h"
#include "defs/WinTool.h"
#include "defs/platform/AnalyticsHub.h"
#include "defs/platform/Links.h"
#include "defs/platform/PlatformScreen.h"
#include "managers/ads/AdManager.h"
#include "managers/analytics/ThirdSDK.h"
#include "managers/audio/AudioManager.h"
#include "managers/device/DeviceHelper.h"
#include "managers/leaderboard/GameCenterMgr.h"
#include "managers/rating/RateMgr.h"
#include "platform/engine/Application.h"
#include "platform/engine/AssetBundleUtils.h"
#include "platform/engine/PackageFile.h"
#include "platform/engine/Screen.h"
#include "platform/services/analytics/LocalAnalyticsSdk.h"
#include "platform/services/attribution/HttpAttribution.h"
#include "platform/services/device/LocalDeviceBridge.h"
#include "platform/services/games/LocalGamesServices.h"
#include "platform/services/remoteconfig/HttpRemoteConfig.h"
#include "platform/services/review/LocalStoreReview.h"
#include "platform/services/review/StandInUi.h"
#include "platform/ui/GRoot.h"
#include "rules/analytics/AnalyticsTool.h"
#include "rules/analytics/GameAnalyticsManager.h"
#include "rules/config/ConfigServices.h"
#include "rules/config/GameConfig.h"
#include "rules/config/LocalCfgManager.h"
#include "rules/config/ProductManager.h"
#include "rules/config/RemoteConfigMgr.h"
#include "rules/game/BlockFactory.h"
#include "rules/game/BlockGameMgr.h"
#include "rules/game/ScoreMgr.h"
#include "rules/lang/LangProxy.h"
#include "rules/player/PrefsManager.h"
#include "rules/player/UserDataMgr.h"
#include "rules/puzzle/PuzzleMgr.h"
#include "rules/shop/ShopMgr.h"
#include "screens/game/GameWindow.h"
#include "screens/home/IDFAWindow.h"
#include "screens/player/ComboBanner.h"
#include "screens/player/FlyObjMgr.h"
#include "shell/WindowManager.h"
#include "util/AppEvents.h"
#include "util/Clock.h"
#include "util/LogUtil.h"
#include "util/Loom.h"

namespace kb {
namespace {

using Kestro::App;
using Kestro::LogUtil;
using Kestro::Prefs::PrefsManager;

// The player's language choice lives in the profile's store, which adds its "user_" prefix itself.
class ProfileLangStore : public ILangStore {
public:
    std::string GetValue(std::string_view key, std::string_view defaultValue) override {
        return Kestro::app().Get<UserDataMgr>().GetValue<std::string>(std::string(key),
                                                                      std::string(defaultValue));
    }
    void SetValue(std::string_view key, std::string_view value) override {
        Kestro::app().Get<UserDataMgr>().SetValue<std::string>(std::string(key), std::string(value));
    }
};

// The window framework's click and ad-failure reports, into the game's event vocabulary.
class GameAnalyticsHub : public platform::IAnalyticsHub {
public:
    void SendEventPage(bool isOpen, const std::string& page) override {
        Kestro::app().Get<GameAnalyticsManager>().SendEventPage(isOpen, page);
    }
    void SendEventBtnClick(const std::string& page, const std::string& source) override {
        Kestro::app().Get<GameAnalyticsManager>().SendEventBtnClick(page, source);
    }
    void SendEventAdFailed(int adType, const std::string& source, const std::string& reason) override {
        Kestro::app().Get<GameAnalyticsManager>().SendEventAdFailed(adType == 1 ? "Interstitial" : "Reward",
                                                                    source, reason);
    }
};

// Reads one asset of one bundle; the answer comes on the main thread, after the bundle was unloaded.
void LoadBundleAsset(const std::string& bundle, const std::string& asset,
                     std::function<void(std::optional<std::string>)> done) {
    try {
        Kestro::AssetBundleUtils::LoadAsync<engine::TextAsset>(
            asset, bundle,
            [bundle, asset, done](std::shared_ptr<engine::TextAsset> a) {
                if (!a)
                    LogUtil::LogErrorFormat("start-up: \"{1}\" could not be read from bundle \"{0}\"", bundle,
                                            asset);
                std::optional<std::string> bytes;
                if (a)
                    bytes = a->text();
                Kestro::Loom::QueueOnMainThread([done, bytes] { done(bytes); });
            },
            true);
    } catch (const std::exception& e) {
        LogUtil::LogErrorFormat("start-up: bundle \"{0}\" cannot be read: {1}", bundle, e.what());
        Kestro::Loom::QueueOnMainThread([done] { done(std::nullopt); });
    }
}

// Shows a tip once the home or game screen is up, and logs whether it reached the screen.
void TellPlayerOnScreen(const std::string& textKey, const std::string& tipName, const std::string& what) {
    auto handle = std::make_shared<int>(0);
    *handle = Kestro::AppEvents::AddEndOfFrame([handle, textKey, tipName, what] {
        if (!WinTool::IsShowing(WindowId::HOME) && !WinTool::IsShowing(WindowId::GAME))
            return;
        Kestro::AppEvents::Remove(*handle);
        WinTool::ShowTips(textKey, 4.0f);
        LogUtil::LogWarningFormat("start-up: the player is told that {0}", what);
        auto frames = std::make_shared<int>(0);
        auto shown = std::make_shared<int>(0);
        *shown = Kestro::AppEvents::AddEndOfFrame([shown, frames, tipName] {
            // Tips may be open several at once, so the manager does not list them as opened.
            WindowExtend* tip = Kestro::app().Get<WindowManager>().GetWindow(WindowId::TIPS);
            const bool onScreen = tip && tip->isShowing();
            if (!onScreen && ++*frames < 120)
                return;
            Kestro::AppEvents::Remove(*shown);
            LogUtil::LogFormat("start-up: the {0} tip is {1}", tipName, onScreen ? "on screen" : "not shown");
        });
    });
}

// The thresholds and links of the product configuration, wherever the game reads them.
void ApplyAppConfig() {
    const AppConfig& config = AppConfig::inst();
    Kestro::app().Get<UserDataMgr>().SetLimits({config.UnlockMagnetLevelLimit, config.UnlockHellModeScoreLimit});
    LogUtil::LogFormat("product configuration: Hell unlocks at {0}, magnet from level {1}, puzzles at {2}",
                       config.UnlockHellModeScoreLimit, config.UnlockMagnetLevelLimit, config.PuzzleUnlockScore);
    platform::Links::SetTable(platform::Links::Table(config.linkDic.begin(), config.linkDic.end()));
    PuzzleMgr::SetUnlockScoreSource([] { return static_cast<int>(AppConfig::inst().PuzzleUnlockScore); });
}

bool DebugLogAsked() {
    const char* debug = std::getenv("KB_DEBUG_LOG");
    return debug && *debug && std::string(debug) != "0";
}

// ---- values: what the run is made with ----------------------------------------------------------------

void BuildValues(App& app, const StartupOptions& options) {
    PrefsManager::SetDataFolder(engine::Application::persistentDataPath());
    // The starting items are handed out once per install, even when the store is lost whole.
    PrefsManager::KeepBesideStore(std::string(UserDataMgr::KEY_PREFIX) + UserDataMgr::KEY_STARTING_ITEMS_GRANTED);
    // The key and product configuration read their resources beside the bundles.
    ConfigResources::SetReader([](const std::string& name) -> std::optional<std::string> {
        auto r = engine::PackageFile::Read(engine::Application::streamingAssetsPath() + "/resources/" + name +
                                           ".txt");
        if (r.isError)
            return std::nullopt;
        return std::string(r.data.begin(), r.data.end());
    });
    // Members of the command line's --services replace those of the key configuration.
    if (!options.servicesJson.empty())
        app.OnMake<LocalCfgManager>([json = options.servicesJson](LocalCfgManager& c) { c.SetOverrides(json); });
}

// ---- platform services: each slot's service, made at its first use ------------------------------------

void BuildServices(App& app) {
    const std::string data = engine::Application::persistentDataPath();
    app.keyConfig.Set(std::make_shared<LocalKeyConfig>());
    app.productConfig.Set(std::make_shared<ProductConfigService>());
    // The SDK hub is an object of the analytics layer the context owns; the slot only borrows it.
    app.sdkHub.SetMaker([&app] {
        return std::shared_ptr<platform::ISdkHub>(&app.Get<ThirdSDK>(), [](platform::ISdkHub*) {});
    });
    app.deviceBridge.SetMaker([&app, data]() -> std::shared_ptr<platform::IDeviceBridge> {
        return std::make_shared<services::LocalDeviceBridge>(data, [&app](const std::string& key) {
            const auto& keys = app.Get<LocalCfgManager>().KeyJson();
            auto it = keys.find(key);
            return it != keys.end() && it->is_string() ? it->get<std::string>() : std::string();
        });
    });
    // The online services take their addresses from the key configuration, which start-up has read
    // (the "Init" step) before anything reaches them.
    app.remoteConfig.SetMaker([&app]() -> std::shared_ptr<platform::IRemoteConfigService> {
        return std::make_shared<services::HttpRemoteConfig>(app.Get<LocalCfgManager>().ThirdConfig().RemoteConfigUrl);
    });
    app.analyticsSdk.SetMaker([&app, data]() -> std::shared_ptr<platform::IAnalyticsSdk> {
        return std::make_shared<services::LocalAnalyticsSdk>(data, app.deviceBridge.Get().GetDeviceIdfa());
    });
    app.attributionSdk.SetMaker([&app]() -> std::shared_ptr<platform::IAttributionSdk> {
        return std::make_shared<services::HttpAttribution>(app.Get<LocalCfgManager>().ThirdConfig().AttributionUrl,
                                                           engine::Application::identifier(),
                                                           app.deviceBridge.Get().GetDeviceIdfa());
    });
    // The rating prompt over the store-review stand-in; the leaderboard over the games-services
    // stand-in, reached by the high scores and by the home and settings leaderboard buttons.
    app.storeReview.Set(std::make_shared<services::LocalStoreReview>());
    app.ratingPrompt.Set(std::make_shared<RatePrompt>());
    app.gamesPlatform.Set(std::make_shared<services::LocalGamesServices>(data));
    app.leaderboard.Set(std::make_shared<GameCenterLeaderboard>());
    // Page views: the window framework's Install routes them to this hub (so each page is reported once).
    app.analyticsHub.Set(std::make_shared<GameAnalyticsHub>());
}

// ---- seams: what a lower level asks of a higher one, answered when it asks ----------------------------

void BuildSeams(App& app) {
    // The ad-tracking prompt asks the device bridge for the advertising identifier (zeros: the player
    // limited ad tracking); a desktop without one never shows the prompt.
    app.advertisingIdSource = [&app] {
        const platform::DeviceInfo info = app.deviceBridge.Get().GetDeviceInfo();
        return !info.gaid.empty() ? info.gaid : info.idfa;
    };
    app.notchProvider = [&app] { return app.deviceBridge.Get().hasNotchInScreen(); };
    // The root's logical size: the whole screen in design units.
    app.screenSize = [] {
        engine::LogicalSize logical = engine::Screen::logicalSize();
        return ScreenSize{logical.width, logical.height};
    };
    // A save that cannot be written, and one found damaged at load, are told to the player once per
    // run, on the screen they land on.
    app.saveFailureNotice = [](const std::string&) {
        TellPlayerOnScreen("LB_SAVE_FAILED", "save-failure", "progress cannot be saved");
    };
    app.damagedSaveNotice = [](const std::string&) {
        TellPlayerOnScreen("LB_SAVE_DAMAGED", "damaged-save", "the save was damaged");
    };
    app.rankOpener = [&app](int curScore) { app.Get<GameCenterMgr>().OpenRankUI(curScore); };
    app.puzzleInit = [&app] { app.Get<PuzzleMgr>().Init(); };
    ScoreMgr::SetLeaderboard({[&app] { app.leaderboard.Get().Init(); },
                              [&app](int score) { app.leaderboard.Get().ReportScore(score); }});
    services::standin::SetTextSource([&app](const std::string& key) { return app.Get<LangProxy>().getText(key); });
    AudioManager::SetSwitchStore(std::make_shared<SaveStoreSwitches>());

    // The game screen reaches the reward presentation (same level, listed after it) through its hooks.
    UIGamePanel::SetComboShower(&ComboBanner::ShowCombo);
    GameWindow::SetRewardFlyer([&app](int type, int amount, ui::Vec2 from, ui::Vec2 to,
                                      std::function<void()> onArrive, std::function<void()> onFinish) {
        app.Get<FlyObjMgr>().FlyReward(type, amount, Kestro::Vector3(from.x, from.y), Kestro::Vector3(to.x, to.y),
                                       1.0f, 0.0f, std::move(onFinish), std::move(onArrive));
    });
    GameWindow::SetStarBoxOpener(
        [&app](const std::string& source) { app.Get<UserDataMgr>().OpenStarBox(source, nullptr); });

    // A script's "windows" names what is on screen, so runs of the real app can check it.
    app.windowLister = [&app] {
        std::string out;
        for (WindowId id : app.Get<WindowManager>().ShowingWindows())
            out += (out.empty() ? "" : " ") + std::string(ToString(id));
        // Screens a platform service draws over the game come last, marked as such.
        for (const std::string& name : platform::PlatformScreen::Names())
            out += (out.empty() ? "platform:" : " platform:") + name;
        return out.empty() ? std::string("none") : out;
    };
    app.memoryReporter = [] { return ui::GRoot::MemoryReport(); };
}

// ---- set-ups: how each manager is set up when it is made ---------------------------------------------

void BuildSetUps(App& app) {
    const bool debugLog = DebugLogAsked();
    app.OnMake<RemoteConfigMgr>([](RemoteConfigMgr& r) { r.SetPackageId(engine::Application::identifier()); });
    app.OnMake<ProductManager>([&app, debugLog](ProductManager& product) {
        product.SetVersion(engine::Application::version());
        product.SetEventSink([&app](const std::string& name, const std::string& source) {
            if (source.empty())
                return app.Get<AnalyticsTool>().EventBuild(name, nullptr);
            EventParams p{{"source", source}};
            app.Get<AnalyticsTool>().EventBuild(name, &p);
        });
        product.SetHighScoreSource([&app] { return static_cast<float>(app.Get<ScoreMgr>().LifeHighScore()); });
        product.AddInstalledHook([](const ProductConfig&) { ApplyAppConfig(); });
        product.SetVerbose(debugLog);
    });
    app.OnMake<AnalyticsTool>([debugLog](AnalyticsTool& tool) { tool.SetDebugLog(debugLog); });
    app.OnMake<GameAnalyticsManager>([&app](GameAnalyticsManager& analytics) {
        analytics.SetPlayTimeSource([&app] { return app.playTime.Get().gameplayTime(); });
    });

    app.OnMake<UserDataMgr>([&app](UserDataMgr& user) {
        user.SetDeviceIdSource([&app] { return app.deviceBridge.Get().GetDeviceIdfa(); });
        user.SetLocalizer([&app](const std::string& key) { return app.Get<LangProxy>().getText(key); });
        user.AddLevelUpHook([&app](int level) { app.ratingPrompt.Get().OnLevelUp(level); });
        user.AddLevelUpHook([&app](int) {
            app.Get<AttributionMgr>().init();
            app.Get<AttributionMgr>().SendEvent();
        });
    });
    app.OnMake<AttributionMgr>([&app](AttributionMgr& attribution) {
        attribution.SetPlayer({[&app] { return app.Get<UserDataMgr>().Level(); },
                               [&app] {
                                   auto& u = app.Get<UserDataMgr>().Prefs().mUserData;
                                   return u ? u->registTime : int64_t{0};
                               },
                               [&app](const std::string& e) { return app.Get<UserDataMgr>().HasEventReported(e); },
                               [&app](const std::string& e) { app.Get<UserDataMgr>().AddEvent(e); },
                               [](const std::string& text) { WinTool::ShowTips(text, 1.5f); },
                               [] { return Kestro::Clock::UtcMillis(); }});
    });

    app.OnMake<LangProxy>([](LangProxy& lang) {
        lang.SetStore(std::make_shared<ProfileLangStore>());
        lang.SetLoader([](LangBytesCallback done) {
            LoadBundleAsset("data", "Lang", [done](std::optional<std::string> bytes) {
                if (!bytes)
                    return done(std::nullopt);
                done(std::vector<uint8_t>(bytes->begin(), bytes->end()));
            });
        });
        lang.SetDeviceLangProvider(&DeviceHelper::GetLocal);
    });
    app.OnMake<GameConfig>([&app](GameConfig& config) {
        config.SetAssetLoader(LoadBundleAsset);
        config.SetOthersInit([&app](std::function<void()> complete) { app.Get<LangProxy>().Init(std::move(complete)); });
    });
    app.OnMake<BlockFactory>([&app](BlockFactory& factory) {
        factory.SetScoreSource([&app] { return app.Get<BlockGameMgr>().score(); });
    });

    app.OnMake<ads::AdManager>([](ads::AdManager& ads) {
        ads.onTip = [](const std::string& key) { platform::ShowAdTip(key); };
    });
    // The shop asks for the ad-tracking permission after a first video.
    app.OnMake<ShopMgr>([](ShopMgr& shop) { shop.SetAfterVideoHook([] { IDFAWindow::Show(); }); });
}

} // namespace

void BuildContext(App& app, const StartupOptions& options) {
    BuildValues(app, options);
    BuildServices(app);
    BuildSeams(app);
    BuildSetUps(app);
}

void ConnectAnalyticsHub() {
    Kestro::app().Get<AnalyticsTool>().SetHub(
        [](const std::string& name, const std::optional<std::string>& label, const EventParams& params) {
            auto& hub = Kestro::app().sdkHub.Get();
            // The hub start-up installed takes the events typed; another one takes them as texts.
            if (ThirdSDK& third = Kestro::app().Get<ThirdSDK>(); &hub == &third)
                return third.SendAnalyticsEvent(name, label, params);
            std::vector<std::pair<std::string, std::string>> texts;
            for (auto& [k, v] : params)
                texts.emplace_back(k, ToText(v));
            hub.SendAnalyticsEvent(name, label.value_or(""), texts);
        });
}

} // namespace kb
