#include "startup/Startup.h"

#include <algorithm>
#include <exception>

#include "defs/App.h"
#include "defs/MsgType.h"
#include "defs/ScreenSize.h"
#include "defs/WinTool.h"
#include "defs/platform/AdBootstrap.h"
#include "defs/platform/AdService.h"
#include "defs/platform/AdTracking.h"
#include "defs/platform/AnalyticsHub.h"
#include "defs/platform/AnalyticsSdk.h"
#include "defs/platform/DeviceBridge.h"
#include "defs/platform/GamesPlatform.h"
#include "defs/platform/GamesServices.h"
#include "defs/platform/Leaderboard.h"
#include "defs/platform/Links.h"
#include "defs/platform/PlatformScreen.h"
#include "defs/platform/ProductConfig.h"
#include "defs/platform/RatingPrompt.h"
#include "defs/platform/RemoteConfigService.h"
#include "defs/platform/SdkHub.h"
#include "defs/platform/StoreReview.h"
#include "managers/ads/AdManager.h"
#include "managers/ads/AdServices.h"
#include "managers/analytics/ThirdSDK.h"
#include "managers/audio/AudioManager.h"
#include "managers/audio/ShakeUtils.h"
#include "managers/device/DeviceHelper.h"
#include "managers/leaderboard/GameCenterMgr.h"
#include "managers/rating/RateMgr.h"
#include "platform/engine/Application.h"
#include "platform/engine/AssetBundleUtils.h"
#include "platform/engine/ObjectTemplate.h"
#include "platform/engine/PackageFile.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Screen.h"
#include "platform/engine/ScriptRunner.h"
#include "platform/engine/Time.h"
#include "platform/engine/UiHost.h"
#include "platform/engine/UnhandledFailure.h"
#include "platform/services/ads/LocalAdNetwork.h"
#include "platform/services/analytics/LocalAnalyticsSdk.h"
#include "platform/services/attribution/HttpAttribution.h"
#include "platform/services/device/LocalDeviceBridge.h"
#include "platform/services/games/LocalGamesServices.h"
#include "platform/services/remoteconfig/HttpRemoteConfig.h"
#include "platform/services/review/LocalStoreReview.h"
#include "platform/services/review/StandInUi.h"
#include "platform/ui/GRoot.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIBundle.h"
#include "platform/ui/UIPackage.h"
#include "platform/ui/Widgets.h"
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
#include "rules/player/PrefsHelper.h"
#include "rules/player/PrefsManager.h"
#include "rules/player/UserDataMgr.h"
#include "rules/puzzle/PuzzleMgr.h"
#include "rules/shop/ShopMgr.h"
#include "screens/game/GameWindow.h"
#include "screens/home/HomeScreens.h"
#include "screens/home/IDFAWindow.h"
#include "screens/player/ComboBanner.h"
#include "screens/player/FlyObjMgr.h"
#include "screens/player/PlayerUI.h"
#include "screens/puzzle/PuzzleWindows.h"
#include "screens/shop/ShopMainWindow.h"
#include "shell/BaseWindow.h"
#include "shell/ReturnKeyControl.h"
#include "shell/UITool.h"
#include "shell/WindowFramework.h"
#include "shell/WindowManager.h"
#include "startup/ConfigCheck.h"
#include "startup/PreloadWindow.h"
#include "util/AppEvents.h"
#include "util/Clock.h"
#include "util/Http.h"
#include "util/LogUtil.h"
#include "util/Loom.h"
#include "util/Message.h"

namespace kb {
namespace {

using Kestro::LogUtil;

struct StartupState {
    StartupOptions options;
    Startup::Landing landing = Startup::Landing::None;
    double designedWait = 0;
    std::chrono::steady_clock::duration designedWaitReal{};
    std::chrono::steady_clock::duration renderOutsideWaits{};
    bool inDesignedWait = false;
    std::optional<double> startupWork;
    bool installed = false;
    std::unique_ptr<ui::GRoot> root;
};
StartupState& S() {
    static StartupState s;
    return s;
}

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

// The sound switches live in the save store.
class SaveStoreSwitches : public ISwitchStore {
public:
    int GetInt(const std::string& key, int defaultValue) override {
        return Kestro::app().Get<Kestro::Prefs::PrefsManager>().GetInt(key, defaultValue);
    }
    void SetInt(const std::string& key, int value) override {
        Kestro::app().Get<Kestro::Prefs::PrefsManager>().SetInt(key, value);
    }
    void Save() override { Kestro::app().Get<Kestro::Prefs::PrefsManager>().ManualySave(); }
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

void SendEvent(const char* name) {
    Kestro::app().Get<GameAnalyticsManager>().SendEvent(name);
}

void RegisterScenes() {
    using engine::GameObject;
    engine::SceneManager::RegisterScene(Startup::kLaunchScene,
                                        [] { GameObject::Create("AppLaunch")->AddComponent<AppLaunch>(); });
    engine::SceneManager::RegisterScene(Startup::kInitScene,
                                        [] { GameObject::Create("AppInit")->AddComponent<AppInit>(); });
    engine::SceneManager::RegisterScene(
        Startup::kPreloadScene, [] { GameObject::Create("PreloadStart")->AddComponent<PreloadStart>(); });
    engine::SceneManager::RegisterScene(Startup::kMainScene,
                                        [] { GameObject::Create("GameStart")->AddComponent<GameStart>(); });
    engine::ObjectTemplate::RegisterComponent<GameInit>("GameInit");
    engine::ObjectTemplate::RegisterComponent<Core>("Core");
}

void ApplyAppConfig();

// The key and product configuration: resources beside the bundles, overrides of the command line,
// the thresholds applied whenever a configuration is installed.
void WireConfiguration() {
    ConfigResources::SetReader([](const std::string& name) -> std::optional<std::string> {
        auto r = engine::PackageFile::Read(engine::Application::streamingAssetsPath() + "/resources/" + name +
                                           ".txt");
        if (r.isError)
            return std::nullopt;
        return std::string(r.data.begin(), r.data.end());
    });
    if (!S().options.servicesJson.empty())
        Kestro::app().Get<LocalCfgManager>().SetOverrides(S().options.servicesJson);
    Kestro::app().keyConfig.Set(std::make_shared<LocalKeyConfig>());
    Kestro::app().productConfig.Set(std::make_shared<ProductConfigService>());
    Kestro::app().Get<RemoteConfigMgr>().SetPackageId(engine::Application::identifier());
    auto& product = Kestro::app().Get<ProductManager>();
    product.SetVersion(engine::Application::version());
    product.SetEventSink([](const std::string& name, const std::string& source) {
        if (source.empty())
            return Kestro::app().Get<AnalyticsTool>().EventBuild(name, nullptr);
        EventParams p{{"source", source}};
        Kestro::app().Get<AnalyticsTool>().EventBuild(name, &p);
    });
    product.SetHighScoreSource(
        [] { return static_cast<float>(Kestro::app().Get<ScoreMgr>().LifeHighScore()); });
    product.AddInstalledHook([](const ProductConfig&) { ApplyAppConfig(); });
    // The hub is a process-wide object of the analytics layer; the slot only borrows it.
    Kestro::app().sdkHub.Set(
        std::shared_ptr<platform::ISdkHub>(&Kestro::app().Get<ThirdSDK>(), [](platform::ISdkHub*) {}));
    const char* debug = std::getenv("KB_DEBUG_LOG");
    const bool debugLog = debug && *debug && std::string(debug) != "0";
    Kestro::app().Get<AnalyticsTool>().SetDebugLog(debugLog);
    product.SetVerbose(debugLog);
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

// The seams that do not depend on a step of the scenes, in the order of docs/startup.md.
void WireSeams() {
    const std::string data = engine::Application::persistentDataPath();
    Kestro::Prefs::PrefsManager::SetDataFolder(data);
    WireConfiguration();
    Kestro::app().deviceBridge.Set(
        std::make_shared<services::LocalDeviceBridge>(data, [](const std::string& key) {
            const auto& keys = Kestro::app().Get<LocalCfgManager>().KeyJson();
            auto it = keys.find(key);
            return it != keys.end() && it->is_string() ? it->get<std::string>() : std::string();
        }));
    // The ad-tracking prompt asks the device bridge for the advertising identifier (zeros: the player
    // limited ad tracking); a desktop without one never shows the prompt.
    Kestro::app().advertisingIdSource = [] {
        const platform::DeviceInfo info = Kestro::app().deviceBridge.Get().GetDeviceInfo();
        return !info.gaid.empty() ? info.gaid : info.idfa;
    };

    // A save that cannot be written, and one found damaged at load, are told to the player once per
    // run, on the screen they land on.
    Kestro::app().saveFailureNotice = [](const std::string&) {
        TellPlayerOnScreen("LB_SAVE_FAILED", "save-failure", "progress cannot be saved");
    };
    Kestro::app().damagedSaveNotice = [](const std::string&) {
        TellPlayerOnScreen("LB_SAVE_DAMAGED", "damaged-save", "the save was damaged");
    };
    // The starting items are handed out once per install, even when the store is lost whole.
    Kestro::Prefs::PrefsManager::KeepBesideStore(std::string(UserDataMgr::KEY_PREFIX) +
                                                 UserDataMgr::KEY_STARTING_ITEMS_GRANTED);

    auto& user = Kestro::app().Get<UserDataMgr>();
    user.SetDeviceIdSource([] { return Kestro::app().deviceBridge.Get().GetDeviceIdfa(); });
    user.SetLocalizer([](const std::string& key) { return Kestro::app().Get<LangProxy>().getText(key); });
    user.AddLevelUpHook([](int level) { Kestro::app().ratingPrompt.Get().OnLevelUp(level); });
    Kestro::app().Get<AttributionMgr>().SetPlayer(
        {[] { return Kestro::app().Get<UserDataMgr>().Level(); },
         [] {
             auto& u = Kestro::app().Get<UserDataMgr>().Prefs().mUserData;
             return u ? u->registTime : int64_t{0};
         },
         [](const std::string& e) { return Kestro::app().Get<UserDataMgr>().HasEventReported(e); },
         [](const std::string& e) { Kestro::app().Get<UserDataMgr>().AddEvent(e); },
         [](const std::string& text) { WinTool::ShowTips(text, 1.5f); },
         [] { return Kestro::Clock::UtcMillis(); }});
    user.AddLevelUpHook([](int) {
        Kestro::app().Get<AttributionMgr>().init();
        Kestro::app().Get<AttributionMgr>().SendEvent();
    });

    auto& lang = Kestro::app().Get<LangProxy>();
    lang.SetStore(std::make_shared<ProfileLangStore>());
    lang.SetLoader([](LangBytesCallback done) {
        LoadBundleAsset("data", "Lang", [done](std::optional<std::string> bytes) {
            if (!bytes)
                return done(std::nullopt);
            done(std::vector<uint8_t>(bytes->begin(), bytes->end()));
        });
    });
    lang.SetDeviceLangProvider(&DeviceHelper::GetLocal);
    AudioManager::SetSwitchStore(std::make_shared<SaveStoreSwitches>());

    auto& config = Kestro::app().Get<GameConfig>();
    config.SetAssetLoader(LoadBundleAsset);
    config.SetOthersInit(
        [](std::function<void()> complete) { Kestro::app().Get<LangProxy>().Init(std::move(complete)); });

    // The rating prompt over the store-review stand-in; the leaderboard over the games-services
    // stand-in, reached by the high scores and by the home and settings leaderboard buttons.
    services::standin::SetTextSource(
        [](const std::string& key) { return Kestro::app().Get<LangProxy>().getText(key); });
    Kestro::app().storeReview.Set(std::make_shared<services::LocalStoreReview>());
    Kestro::app().ratingPrompt.Set(std::make_shared<RatePrompt>());
    Kestro::app().gamesPlatform.Set(std::make_shared<services::LocalGamesServices>(data));
    Kestro::app().leaderboard.Set(std::make_shared<GameCenterLeaderboard>());
    Kestro::app().rankOpener = [](int curScore) { Kestro::app().Get<GameCenterMgr>().OpenRankUI(curScore); };
    ScoreMgr::SetLeaderboard({[] { Kestro::app().leaderboard.Get().Init(); },
                              [](int score) { Kestro::app().leaderboard.Get().ReportScore(score); }});

    // Page views: the window framework's Install routes them to the analytics hub below (it replaces
    // GameAnalyticsManager::InstallPageHook's direct route, so each page is reported once).
    Kestro::app().Get<GameAnalyticsManager>().SetPlayTimeSource(
        [] { return Kestro::app().playTime.Get().gameplayTime(); });
    Kestro::app().analyticsHub.Set(std::make_shared<GameAnalyticsHub>());

    Kestro::app().screenSize = [] {
        // The root's logical size: the whole screen in design units.
        engine::LogicalSize logical = engine::Screen::logicalSize();
        return ScreenSize{logical.width, logical.height};
    };
    Kestro::app().notchProvider = [] { return Kestro::app().deviceBridge.Get().hasNotchInScreen(); };
}

// The SDK hub carries the game's events once it has started; the game's own hub takes them typed.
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

// The thresholds and links of the product configuration, wherever the game reads them.
void ApplyAppConfig() {
    const AppConfig& app = AppConfig::inst();
    Kestro::app().Get<UserDataMgr>().SetLimits({app.UnlockMagnetLevelLimit, app.UnlockHellModeScoreLimit});
    LogUtil::LogFormat("product configuration: Hell unlocks at {0}, magnet from level {1}, puzzles at {2}",
                       app.UnlockHellModeScoreLimit, app.UnlockMagnetLevelLimit, app.PuzzleUnlockScore);
    platform::Links::SetTable(platform::Links::Table(app.linkDic.begin(), app.linkDic.end()));
    PuzzleMgr::SetUnlockScoreSource([] { return static_cast<int>(AppConfig::inst().PuzzleUnlockScore); });
}

// The services whose addresses are members of the key configuration, once it has been read.
void InstallOnlineServices() {
    const ThirdDefine& keys = Kestro::app().Get<LocalCfgManager>().ThirdConfig();
    Kestro::app().remoteConfig.Set(std::make_shared<services::HttpRemoteConfig>(keys.RemoteConfigUrl));
    std::string url = keys.THINK_URL == "THINK_URL" ? std::string() : keys.THINK_URL;
    auto sdk = std::make_shared<services::LocalAnalyticsSdk>(
        engine::Application::persistentDataPath(), Kestro::app().deviceBridge.Get().GetDeviceIdfa());
    Kestro::app().analyticsSdk.Set(sdk);
    Kestro::app().attributionSdk.Set(
        std::make_shared<services::HttpAttribution>(keys.AttributionUrl, engine::Application::identifier(),
                                                    Kestro::app().deviceBridge.Get().GetDeviceIdfa()));
    LogUtil::LogFormat("services: remote configuration {0}, collector {1}",
                       keys.RemoteConfigUrl.empty() ? "off" : keys.RemoteConfigUrl,
                       url.empty() ? "off" : url);
}

} // namespace

// ---- Startup ----------------------------------------------------------------------------------------

void Startup::Install(const StartupOptions& options) {
    S().options = options;
    if (S().installed)
        return;
    S().installed = true;
    // The UI toolkit's root draws every window and takes the engine's input.
    S().root = std::make_unique<ui::GRoot>();
    S().root->AttachToHost();
    // Drawing is timed so the start-up figures can tell it apart from the steps' own work.
    engine::UiHost::SetRender([root = S().root.get()](SDL_Renderer* r, const engine::ViewTransform& v) {
        auto t0 = std::chrono::steady_clock::now();
        root->Render(r, v);
        if (!S().inDesignedWait)
            S().renderOutsideWaits += std::chrono::steady_clock::now() - t0;
    });
    WireSeams();
    RegisterScenes();
    // A script's "windows" names what is on screen, so runs of the real app can check it.
    Kestro::app().windowLister = [] {
        std::string out;
        for (WindowId id : Kestro::app().Get<WindowManager>().ShowingWindows())
            out += (out.empty() ? "" : " ") + std::string(ToString(id));
        // Screens a platform service draws over the game come last, marked as such.
        for (const std::string& name : platform::PlatformScreen::Names())
            out += (out.empty() ? "platform:" : " platform:") + name;
        return out.empty() ? std::string("none") : out;
    };
    Kestro::app().memoryReporter = [] { return ui::GRoot::MemoryReport(); };
}

void Startup::Begin() {
    LogUtil::Log("start-up: launch");
    engine::SceneManager::LoadScene(kLaunchScene);
}

void Startup::Shutdown() {
    if (!S().installed)
        return;
    WindowFramework::Uninstall();
    engine::UiHost::Clear();
    S().root.reset();
    // Package pictures and cached text runs hold textures of the renderer's cache: release them while
    // the renderer and the cache still exist.
    ui::UIPackage::RemoveAllPackages();
    ui::FontManager::Get().ClearCaches();
    Kestro::app().unhandledFailure = {};
    // Requests still running are aborted; none of their completions runs from here on.
    Kestro::Http::Shutdown();
    S().installed = false;
}

void Startup::ReleaseStores() {
    // The save store unregisters its frame hook when it goes; it must go before the hooks' registry.
    Kestro::app().Forget<Kestro::Prefs::PrefsManager>();
}

Startup::Landing Startup::landing() {
    return S().landing;
}

const StartupOptions& Startup::options() {
    return S().options;
}

void Startup::SetLanding(Landing landing) {
    S().landing = landing;
}

namespace {
// Without the "Common" package there is no dialog to show: the message goes straight onto the UI root,
// white on the game's dark blue, so the player never looks at an empty screen.
void ShowBareMessage(const std::string& why) {
    ui::GRoot* root = ui::GRoot::inst();
    if (!root)
        return;
    auto* back = new ui::GGraph();
    back->DrawRect(1080, 1920, ui::Color{24, 30, 62, 255});
    root->AddChild(back);
    auto* text = new ui::GTextField();
    text->SetAutoSize(ui::AutoSizeType::None); // wraps within its box
    text->SetSize(880, 600);
    text->SetPosition(100, 660);
    text->SetFontSize(44);
    text->SetColor(ui::Color{255, 255, 255, 255});
    text->SetAlign(ui::AlignType::Center);
    text->SetVerticalAlign(ui::VertAlignType::Middle);
    text->SetText("Kestro Blocks\n\n" + why);
    root->AddChild(text);
}
} // namespace

void Startup::Stop(const std::string& why) {
    S().landing = Landing::Stopped;
    LogUtil::LogErrorFormat("start-up stopped: {0}", why);
    if (!ui::UIPackage::GetByName("Common")) {
        ShowBareMessage(why);
        return;
    }
    WinTool::ShowDialog("Kestro Blocks", why, DialogType::Yes, "confirm", {}, "cancel");
}

void Startup::StopWithConfigurationDialog(const std::string& what) {
    std::string why = what + " Reinstalling the game restores it.";
    if (S().landing == Landing::Stopped) {
        LogUtil::LogErrorFormat("start-up stopped: {0}", why);
        return; // one dialog is enough
    }
    UITool::LoadUIPackage("Common", [why](bool) { Stop(why); });
}

void Startup::AddDesignedWait(float seconds, std::chrono::steady_clock::duration real) {
    S().designedWait += seconds;
    S().designedWaitReal += real;
}

void Startup::SetInDesignedWait(bool waiting) {
    S().inDesignedWait = waiting;
}

double Startup::renderOutsideWaitsMs() {
    return std::chrono::duration<double, std::milli>(S().renderOutsideWaits).count();
}

double Startup::designedWaitRealMs() {
    return std::chrono::duration<double, std::milli>(S().designedWaitReal).count();
}

double Startup::designedWait() {
    return S().designedWait;
}

void Startup::SetStartupWork(double ms) {
    S().startupWork = ms;
}

std::optional<double> Startup::startupWorkMs() {
    return S().startupWork;
}

void Startup::ResetForTests() {
    S().startupWork.reset();
    S().landing = Landing::None;
    S().designedWait = 0;
    S().designedWaitReal = {};
    S().renderOutsideWaits = {};
    S().inDesignedWait = false;
}

// ---- launch scene -----------------------------------------------------------------------------------

void AppLaunch::Start() {
    // The debug panel has no desktop form; the tracking permission answers at once here.
    Kestro::app().deviceBridge.Get().GetIDFAPremission([] {
        // Loading from inside the launch object's own notice: the scene changes on the queue's next turn.
        Kestro::Loom::QueueOnMainThread([] { engine::SceneManager::LoadScene(Startup::kInitScene); });
    });
}

// ---- "Init" -----------------------------------------------------------------------------------------

void AppInit::Awake() {
    // The frame rate follows the display (vsync); headless runs use fixed 60 Hz steps.
    UITool::UI_DIR = "UI/";
    WindowFramework::Install();
    WinTool::RegisterWindows();
    HomeScreens::Install();
    ShopMainWindow::Install();
    PlayerUI::Init(); // reward window, score and test-block windows; the profile's reward-window seam
    RegisterGameWindows();
    RegisterPuzzleWindows(); // and the puzzle mode as the home and game screens' puzzle entry
    Kestro::app().puzzleInit = [] { Kestro::app().Get<PuzzleMgr>().Init(); };
    // The game screen reaches the reward presentation (same level, listed after it) through its hooks.
    UIGamePanel::SetComboShower(&ComboBanner::ShowCombo);
    GameWindow::SetRewardFlyer([](int type, int amount, ui::Vec2 from, ui::Vec2 to,
                                  std::function<void()> onArrive, std::function<void()> onFinish) {
        Kestro::app().Get<FlyObjMgr>().FlyReward(type, amount, Kestro::Vector3(from.x, from.y),
                                                 Kestro::Vector3(to.x, to.y), 1.0f, 0.0f, std::move(onFinish),
                                                 std::move(onArrive));
    });
    GameWindow::SetStarBoxOpener(
        [](const std::string& source) { Kestro::app().Get<UserDataMgr>().OpenStarBox(source, nullptr); });
    // The scene components the context reaches: made here, once, on objects that outlive the scenes.
    ReturnKeyControl::Create();
    AudioManager::Create();
    ShakeUtils::Create();
    Kestro::app().Get<WindowManager>().SetWindowClass<PreloadWindow>(WindowId::PRELOAD);
    Kestro::app().Get<WindowManager>().SetWindowClass<InitWindow>(WindowId::INIT);
    // The rich-text parser is part of the toolkit; the ad manager's tips were routed by Install.
    Kestro::Prefs::PrefsHelper::Init();
    const std::string& lang = Startup::options().firstRunLang;
    if (!lang.empty()) {
        auto& user = Kestro::app().Get<UserDataMgr>();
        const std::string key(LangProxy::KEY_USER_LANG);
        if (user.GetValue<std::string>(key, "").empty()) {
            user.SetValue<std::string>(key, lang);
            LogUtil::LogFormat("start-up: first-run language {0}", lang);
        }
    }
    Kestro::app().keyConfig.Get().Initialize();
    InstallOnlineServices();
}

void AppInit::Start() {
    StartCoroutine(WaitStart());
}

engine::Routine AppInit::WaitStart() {
    co_await engine::WaitForFrame();

    SendEvent("Remote_DeviceInitStart");
    const auto deviceReady = std::make_shared<bool>(false);
    Kestro::app().deviceBridge.Get().Init(false, [deviceReady] {
        LogUtil::LogFormat("advertising id: {0}",
                           LogUtil::Mask(Kestro::app().deviceBridge.Get().GetDeviceInfo().gaid));
        SendEvent("Remote_DeviceInitFinish");
        *deviceReady = true;
    });
    Kestro::app().productConfig.Get().Init();
    co_await engine::WaitUntil([flag = deviceReady.get()] { return *flag; });

    const auto sdkReady = std::make_shared<bool>(false);
    Kestro::app().sdkHub.Get().Init(Kestro::app().keyConfig.Get().GetKeyCfg(),
                                    Kestro::app().productConfig.Get().ConfigJson(),
                                    Kestro::app().Get<UserDataMgr>().GetMonkeyDataStr(), {0, 1}, [sdkReady] {
                                        LogUtil::Log("sdk init finish");
                                        ConnectAnalyticsHub();
                                        Kestro::app().Get<UserDataMgr>().AddAppOpenCnt();
                                        *sdkReady = true;
                                    });
    co_await engine::WaitUntil([flag = sdkReady.get()] { return *flag; });

    SendEvent("Remote_AppInitStart");
    const auto copied = std::make_shared<bool>(false);
    Kestro::AssetBundleUtils::CopyBundlesToLocal([copied] {
        // Text is drawn with the fonts the game ships rather than whatever the system has.
        try {
            if (auto fonts = Kestro::AssetBundleUtils::GetBundle("fonts"))
                ui::UseFontsFromBundle(*fonts);
        } catch (const std::exception& e) {
            LogUtil::LogWarningFormat(
                "start-up: the fonts bundle cannot be read ({0}); system fonts are used", e.what());
        }
        *copied = true;
    });
    co_await engine::WaitUntil([flag = copied.get()] { return *flag; });

    std::shared_ptr<engine::ObjectTemplate> prefab;
    try {
        prefab = Kestro::AssetBundleUtils::Load<engine::ObjectTemplate>(initPrefab, "appinit", true);
    } catch (const std::exception& e) {
        LogUtil::LogErrorFormat("start-up: bundle \"appinit\" cannot be read: {0}", e.what());
    }
    if (!prefab) {
        Startup::Stop("The start-up template \"" + initPrefab + "\" is missing from bundle \"appinit\".");
        co_return;
    }
    engine::GameObject* obj = prefab->Instantiate(gameObject());
    obj->SetParent(nullptr);
    engine::GameObject::DontDestroyOnLoad(obj);
    co_await engine::WaitUntil([] { return GameInit::inst != nullptr; });

    const auto gameInited = std::make_shared<bool>(false);
    GameInit::inst->StartCoroutine(GameInit::inst->WaitAppInit(gameInited));
    co_await engine::WaitUntil([flag = gameInited.get()] { return *flag; });

    SendEvent("Remote_AppInitFinish");
    engine::SceneManager::LoadScene(Startup::kPreloadScene);
}

// ---- GameInit ---------------------------------------------------------------------------------------

GameInit* GameInit::inst = nullptr;

void GameInit::Awake() {
    if (inst && inst != this && !inst->isDestroyed()) {
        engine::GameObject::Destroy(gameObject());
        return;
    }
    inst = this;
    time = Kestro::Clock::UtcMillis();
}

void GameInit::OnDestroy() {
    if (inst == this)
        inst = nullptr;
}

engine::Routine GameInit::WaitAppInit(std::shared_ptr<bool> done) {
    InstallAds();
    Kestro::app().adBootstrap.Get().SetKeyConfig(Kestro::app().keyConfig.Get().GetKeyCfg());

    auto released = std::make_shared<bool>(false);
    Kestro::app().Get<GameConfig>().Init([released] {
        std::string unusable;
        if (!GameConfig::HasConfig())
            unusable = "is missing or cannot be read";
        else if (std::string why = ConfigCheck::WhyUnplayable(GameConfig::getConfig()); !why.empty())
            unusable = "cannot make a game (" + why + ")";
        if (!unusable.empty()) {
            // Nothing can be played without the tables: say so on the one package that can show it.
            Startup::StopWithConfigurationDialog("The game's configuration \"GameConfig\" " + unusable + ".");
            return;
        }
        auto& user = Kestro::app().Get<UserDataMgr>();
        std::vector<std::pair<int, float>> starting;
        for (const auto& row : GameConfig::getConfig().inits())
            starting.emplace_back(row.itemid(), static_cast<float>(row.itemvalue()));
        if (user.GrantStartingItems(starting))
            LogUtil::LogFormat("start-up: new player, {0} starting items", starting.size());
        user.ResumeAfterLaunch(); // rewards owed from before the last exit
        Kestro::app().Get<ShopMgr>().Init();
        // The shape factory reads its catalogue when first made, so it is made once the tables are in.
        Kestro::app().Get<BlockFactory>().SetScoreSource(
            [] { return Kestro::app().Get<BlockGameMgr>().score(); });
        if (auto& puzzleInit = Kestro::app().puzzleInit)
            puzzleInit();
        UITool::LoadUIPackage("Common", [released](bool common) {
            if (!common) {
                Startup::StopWithConfigurationDialog("The UI package \"Common\" cannot be loaded.");
                return;
            }
            UITool::LoadUIPackage("Preload", [released](bool preload) {
                if (!preload) {
                    Startup::StopWithConfigurationDialog("The UI package \"Preload\" cannot be loaded.");
                    return;
                }
                WinTool::OpenWindow(WindowId::INIT);
                *released = true;
            });
        });
    });
    co_await engine::WaitUntil([flag = released.get()] { return *flag; });

    RegisterUncaughtHandler();

    Kestro::app().productConfig.Get().GetRemoteConfig([] {
        auto& product = Kestro::app().productConfig.Get();
        Kestro::app().adBootstrap.Get().SetAdConfig(product.AdConfigJson());
        Kestro::app().ratingPrompt.Get().Init(product.RateConfigJson(), [](bool show) {
            if (show)
                WinTool::ShowLoadingTips(false);
            else
                WinTool::CloseLoadingTips(false);
        });
    });

    auto& ads = Kestro::app().adBootstrap.Get();
    ads.SetConfigSource([] { return Kestro::app().productConfig.Get().AdConfigJson(); });
    ads.InitSdk(
        Kestro::app().productConfig.Get().AdConfigJson(), Kestro::app().Get<UserDataMgr>().TOKEN(),
        [] { Kestro::app().playTime.Get().UnlockCounting(); },
        [](bool show) {
            if (show)
                WinTool::ShowLoadingTips(true);
            else
                WinTool::CloseLoadingTips(true);
        });
    isInited = true;
    *done = true;
}

// The ad manager over the local ad network (its settings: the key configuration's "localAdNetwork" and
// the data folder's override), its tip, and the shop's prompt after a first video.
void GameInit::InstallAds() {
    auto settings = services::LocalAdSettings::Load(Kestro::app().keyConfig.Get().GetKeyCfg(),
                                                    engine::Application::persistentDataPath());
    ads::AdServices::Install(std::make_shared<services::LocalAdNetwork>(settings),
                             {services::LocalAdNetwork::kTestKeyConfig});
    Kestro::app().Get<ads::AdManager>().onTip = [](const std::string& key) { platform::ShowAdTip(key); };
    Kestro::app().Get<ShopMgr>().SetAfterVideoHook([] { IDFAWindow::Show(); });
}

void GameInit::RegisterUncaughtHandler() {
    Kestro::app().unhandledFailure = &GameInit::OnUncaught;
}

void GameInit::OnUncaught(const std::string& sender, const std::string& what) {
    LogUtil::LogError(sender + ":" + what);
    WinTool::ShowDialog(sender, what, DialogType::Yes, "confirm", {}, "cancel");
}

// ---- "Preload" and "Main" ---------------------------------------------------------------------------

void PreloadStart::Start() {
    Kestro::Message::AddListener<MsgType::GAME_INITIALIZED>(this, &PreloadStart::OnGameInitialized);
    WinTool::CloseWindow(WindowId::INIT);
    WinTool::OpenWindow(WindowId::PRELOAD);
}

void PreloadStart::OnDestroy() {
    Kestro::Message::RemoveListener<MsgType::GAME_INITIALIZED>(this, &PreloadStart::OnGameInitialized);
}

void PreloadStart::OnGameInitialized() {}

void GameStart::Start() {
    Kestro::Message::Send<MsgType::GAME_INITIALIZED>();
}

// ---- Core -------------------------------------------------------------------------------------------

void Core::onAwake() {
    mainThreadID = std::this_thread::get_id();
}

void Core::Start() {
    IsPlayState = true;
}

void Core::Update() {
    // The engine advances the UI clock itself every frame (UiHost::Tick), so the play state only
    // tells whether the game is running; advancing it here as well would run the UI at double speed.
}

void Core::Pause() {
    IsPlayState = false;
}

void Core::Resume() {
    engine::Time::SetTimeScale(1);
    IsPlayState = true;
}

void Core::OnDestroy() {
    if (Kestro::app().Has<Kestro::Prefs::PrefsManager>())
        Kestro::app().Get<Kestro::Prefs::PrefsManager>().ManualySave();
    AppComponent::OnDestroy();
}

} // namespace kb
