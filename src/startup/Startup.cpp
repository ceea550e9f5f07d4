#include "startup/Startup.h"

#include <exception>

#include "defs/App.h"
#include "defs/MsgType.h"
#include "defs/WinTool.h"
#include "managers/ads/AdServices.h"
#include "managers/audio/AudioManager.h"
#include "managers/audio/ShakeUtils.h"
#include "platform/engine/Application.h"
#include "platform/engine/AssetBundleUtils.h"
#include "platform/engine/ObjectTemplate.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Time.h"
#include "platform/engine/UiHost.h"
#include "platform/services/ads/LocalAdNetwork.h"
#include "platform/ui/GRoot.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIBundle.h"
#include "platform/ui/UIPackage.h"
#include "platform/ui/Widgets.h"
#include "rules/analytics/GameAnalyticsManager.h"
#include "rules/config/GameConfig.h"
#include "rules/config/LocalCfgManager.h"
#include "rules/game/BlockFactory.h"
#include "rules/lang/LangProxy.h"
#include "rules/player/PrefsHelper.h"
#include "rules/player/PrefsManager.h"
#include "rules/player/UserDataMgr.h"
#include "rules/shop/ShopMgr.h"
#include "screens/game/GameWindow.h"
#include "screens/home/HomeScreens.h"
#include "screens/player/PlayerUI.h"
#include "screens/puzzle/PuzzleWindows.h"
#include "screens/shop/ShopMainWindow.h"
#include "shell/ReturnKeyControl.h"
#include "shell/UITool.h"
#include "shell/WindowFramework.h"
#include "shell/WindowManager.h"
#include "startup/ConfigCheck.h"
#include "startup/ContextBuild.h"
#include "startup/PreloadWindow.h"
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
// Start-up's own state is the context's: each run (each test) starts from none.
StartupState& S() {
    return Kestro::app().Get<StartupState>();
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

// What the key configuration names, once start-up has read it.
void LogOnlineServices() {
    const ThirdDefine& keys = Kestro::app().Get<LocalCfgManager>().ThirdConfig();
    std::string url = keys.THINK_URL == "THINK_URL" ? std::string() : keys.THINK_URL;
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
    engine::UiHost::SetRender([state = &S()](SDL_Renderer* r, const engine::ViewTransform& v) {
        auto t0 = std::chrono::steady_clock::now();
        state->root->Render(r, v);
        if (!state->inDesignedWait)
            state->renderOutsideWaits += std::chrono::steady_clock::now() - t0;
    });
    BuildContext(Kestro::app(), options);
    RegisterScenes();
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
    // The scene components the context reaches: made here, once, on objects that outlive the scenes.
    ReturnKeyControl::Create();
    AudioManager::Create();
    ShakeUtils::Create();
    // The start-up windows, registered above, get their classes of this layer.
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
    // The key configuration is read here; the online services are made from it at their first use.
    Kestro::app().keyConfig.Get().Initialize();
    LogOnlineServices();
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
    co_await engine::WaitUntil([] { return Kestro::app().Find<GameInit>() != nullptr; });

    const auto gameInited = std::make_shared<bool>(false);
    GameInit* init = Kestro::app().Find<GameInit>();
    init->StartCoroutine(init->WaitAppInit(gameInited));
    co_await engine::WaitUntil([flag = gameInited.get()] { return *flag; });

    SendEvent("Remote_AppInitFinish");
    engine::SceneManager::LoadScene(Startup::kPreloadScene);
}

// ---- GameInit ---------------------------------------------------------------------------------------

void GameInit::onAwake() {
    time = Kestro::Clock::UtcMillis();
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
        Kestro::app().Get<BlockFactory>();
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
// the data folder's override).
void GameInit::InstallAds() {
    auto settings = services::LocalAdSettings::Load(Kestro::app().keyConfig.Get().GetKeyCfg(),
                                                    engine::Application::persistentDataPath());
    ads::AdServices::Install(std::make_shared<services::LocalAdNetwork>(settings),
                             {services::LocalAdNetwork::kTestKeyConfig});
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
