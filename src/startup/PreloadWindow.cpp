#include "startup/PreloadWindow.h"

#include <algorithm>
#include <chrono>

#include "defs/App.h"
#include "defs/GameTypes.h"
#include "defs/MsgType.h"
#include "defs/WinTool.h"
#include "managers/audio/AudioManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Scene.h"
#include "platform/ui/GTween.h"
#include "platform/ui/Widgets.h"
#include "rules/game/BlockGameMgr.h"
#include "rules/player/UserDataMgr.h"
#include "shell/CommonWindows.h"
#include "shell/UITool.h"
#include "shell/WindowManager.h"
#include "startup/Startup.h"
#include "util/AppEvents.h"
#include "util/LogUtil.h"

namespace kb {
namespace {

using Kestro::LogUtil;

ui::GProgressBar* Bar(const PreloadState& state) {
    return dynamic_cast<ui::GProgressBar*>(state.bar.get());
}

// Logs the start-up figures once the landing screen takes input: it is showing and the switch's cover
// has gone (or, while its class is not bound yet, the frame after the switch was asked for).
void ReportFirstFrame(const char* screen, WindowId id) {
    auto handle = std::make_shared<int>(0);
    auto frames = std::make_shared<int>(0);
    *handle = Kestro::AppEvents::AddEndOfFrame([handle, frames, screen, id] {
        const WindowInfo* info = Kestro::app().Get<WindowManager>().GetWindowInfo(id);
        bool bound = info && info->factory;
        ++*frames;
        const auto showing = Kestro::app().Get<WindowManager>().ShowingWindows();
        const bool interactive = WinTool::IsShowing(id) && std::find(showing.begin(), showing.end(),
                                                                     WindowId::SwitchWindow) == showing.end();
        if (bound && !interactive && *frames < 600)
            return;
        auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                            Startup::options().processStart)
                      .count();
        uint64_t frame = engine::Engine::Current() ? engine::Engine::Current()->frames() : 0;
        // Frames drawn while a designed wait runs out are what a window shows during that wait anyway;
        // the rest is the work start-up adds to the waits. The switch's fade-out was the last wait.
        SwitchWindow::SetFadeObserver({});
        Startup::SetInDesignedWait(false);
        const double waitedMs = Startup::designedWaitRealMs();
        Startup::SetStartupWork(ms - waitedMs);
        LogUtil::LogFormat("start-up: first frame of the {0} after {1:.1f} ms, frame {2}, {3:.2f} s of "
                           "designed waits ({4:.1f} ms of frames in them), work {5:.1f} ms of which drawing "
                           "{6:.1f} ms; it takes input",
                           screen, ms, frame, Startup::designedWait(), waitedMs, ms - waitedMs,
                           Startup::renderOutsideWaitsMs());
        Kestro::AppEvents::Remove(*handle);
    });
}

// Where the spark sits for a bar value: centred on the fill's leading edge (fill inset 6, 788 wide).
float SparkX(float value) {
    return 6.0f + 788.0f * value / 100.0f - 30.0f;
}

ui::GObject* Spark(const PreloadState& state) {
    auto* bar = Bar(state);
    return bar ? bar->GetChild("spark") : nullptr;
}

} // namespace

const std::vector<std::pair<std::string, bool>>& UIPackageName::PreloadList() {
    static const std::vector<std::pair<std::string, bool>> list{
        {"Common", true}, {"Anim", true}, {"Home", true}};
    return list;
}

// ---- PreloadWindow ----------------------------------------------------------------------------------

PreloadWindow::PreloadWindow() {
    fitType = FitType::FullScreen;
    playOpenSound = false;
}

PreloadWindow::~PreloadWindow() = default;

void PreloadWindow::OnInit() {
    BaseWindow::OnInit();
    if (uiPanel)
        state_->bar = uiPanel->GetChild("barProgress");
    if (auto* bar = Bar(*state_)) {
        bar->SetMin(0);
        bar->SetMax(100);
        bar->SetValue(0);
    } else {
        LogUtil::LogWarning("PreloadWindow: the screen has no progress bar \"barProgress\"");
    }
    AddMessageListener<MsgType::GAME_INITIALIZED>([state = state_] { state->isEnterGame = true; });
}

void PreloadWindow::OnShown() {
    BaseWindow::OnShown();
    if (started_)
        return;
    started_ = true;
    Kestro::app().Get<WindowManager>().CloseAllWindowWithout({WindowId::PRELOAD});
    if (Core* core = Kestro::app().Find<Core>())
        core->StartCoroutine(PreloadFlow::Run(state_));
    if (AudioManager* audio = Kestro::app().Find<AudioManager>())
        audio->PlayMusic("bgm");
    const auto& list = UIPackageName::PreloadList();
    for (const auto& [name, flag] : list)
        state_->_lstPreLoadPackageName.push_back(name);
    for (const auto& [name, flag] : list) {
        UITool::LoadUIPackage(
            name,
            [state = state_, name = std::string(name), total = static_cast<int>(list.size())](bool loaded) {
                if (!loaded) {
                    // The switch to "Main" waits for every package, so start-up stops here.
                    Startup::StopWithConfigurationDialog("The UI package \"" + name + "\" cannot be loaded.");
                    return;
                }
                if (++state->_packageLoadedCnt >= total)
                    state->isLoadingFinish = true;
            },
            flag);
    }
}

// ---- InitWindow -------------------------------------------------------------------------------------

InitWindow::InitWindow() {
    fitType = FitType::FullScreen;
    playOpenSound = false;
}

// ---- the progress and the switch --------------------------------------------------------------------

engine::Routine PreloadFlow::Run(std::shared_ptr<PreloadState> state) {
    for (int i = 0; i < PreloadWindow::kSteps; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        Startup::SetInDesignedWait(true);
        co_await engine::WaitForSeconds(state->wait);
        Startup::SetInDesignedWait(false);
        Startup::AddDesignedWait(state->wait, std::chrono::steady_clock::now() - t0);
        ++state->count;
        const float value = state->count * PreloadWindow::kStepValue;
        if (auto* bar = Bar(*state))
            bar->TweenValue(value, PreloadWindow::kStepSeconds);
        if (auto* spark = Spark(*state))
            spark->TweenMoveX(SparkX(value), PreloadWindow::kStepSeconds);
    }
    if (auto* bar = Bar(*state)) {
        ui::GTween::Kill(bar);
        bar->SetValue(100);
        if (auto* spark = Spark(*state)) {
            ui::GTween::Kill(spark);
            spark->SetX(SparkX(100));
        }
    }
    // The bar at 100 leads straight into the landing: the scene and the packages have loaded during the
    // bar's steps, and the landing fade is the only designed wait after it.
    auto op = engine::SceneManager::LoadSceneAsync(Startup::kMainScene);
    if (!op) {
        Startup::Stop("The scene \"Main\" is missing.");
        co_return;
    }
    op->SetAllowSceneActivation(false);
    co_await engine::WaitUntil(
        [o = op.get(), st = state.get()] { return o->progress() >= 0.9f && st->isLoadingFinish; });
    op->SetAllowSceneActivation(true);
    co_await engine::WaitUntil([st = state.get()] { return st->isEnterGame; });
    // Re-checking the main camera has nothing to do here: the UI's view is recomputed every frame.
    const WindowId landing = Land();
    // The loading screen stays under the switch's fade until the landing screen is on: closed at once,
    // the fade ran over an empty screen while the landing package loaded (a blank 0.3 s). A switch that
    // ends without it (refused, its package missing) lets the loading screen go as well.
    co_await engine::WaitUntil([landing] {
        return WinTool::IsShowing(landing) ||
               Kestro::app().Get<WindowManager>().GetWindowsCount(WindowId::SwitchWindow) == 0;
    });
    WinTool::CloseWindow(WindowId::PRELOAD);
    UITool::RemovePackage("Preload");
}

WindowId PreloadFlow::Land() {
    // The switch to the landing screen fades in over its own designed time; its frames are what the
    // player sees during that wait, as with the bar's.
    auto fadeStart = std::make_shared<std::chrono::steady_clock::time_point>();
    SwitchWindow::SetFadeObserver([fadeStart](bool fading, float seconds) {
        const auto now = std::chrono::steady_clock::now();
        Startup::SetInDesignedWait(fading);
        if (fading)
            *fadeStart = now;
        else
            Startup::AddDesignedWait(seconds, now - *fadeStart);
    });
    if (Kestro::app().Get<UserDataMgr>().Prefs().HasFinishGuide) {
        LogUtil::Log("start-up: the player lands on the home screen");
        Startup::SetLanding(Startup::Landing::Home);
        WinTool::SwitchWindow("Home", WindowId::HOME);
        ReportFirstFrame("home screen", WindowId::HOME);
        return WindowId::HOME;
    } else {
        LogUtil::Log("start-up: a new player starts the tutorial");
        Startup::SetLanding(Startup::Landing::Guide);
        Kestro::app().Get<BlockGameMgr>().SetgameType(GameType::Guide);
        Kestro::app().Get<BlockGameMgr>().StartGame();
        ReportFirstFrame("tutorial game", WindowId::GAME);
        return WindowId::GAME;
    }
}

} // namespace kb
