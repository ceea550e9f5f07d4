/*
 * Runs the loading screen and hands over to the first real screen. OnShown starts the package
 * loads and the PreloadFlow::Run coroutine, which share one PreloadState: the load callbacks set
 * isLoadingFinish, the GAME_INITIALIZED message sets isEnterGame, and the coroutine waits for each
 * in turn. Land then picks the home screen or the tutorial, and the preload window is closed. The
 * state is held by shared pointer, so the callbacks and the coroutine can outlive the window.
 */
#include "shell/startup/PreloadWindow.h"

#include <chrono>

#include "defs/GameTypes.h"
#include "defs/MsgType.h"
#include "defs/WinTool.h"
#include "engine/Engine.h"
#include "engine/Scene.h"
#include "game/core/BlockGameMgr.h"
#include "player/UserDataMgr.h"
#include "shell/UITool.h"
#include "shell/WindowManager.h"
#include "shell/audio/AudioManager.h"
#include "shell/startup/Startup.h"
#include "ui/GTween.h"
#include "ui/Widgets.h"
#include "util/AppEvents.h"
#include "util/LogUtil.h"

namespace kb {
namespace {

using Kestro::LogUtil;

// Null when the bar is missing or is not a progress bar, so callers test the result and carry on
// without it.
ui::GProgressBar* Bar(const PreloadState& state) {
    return dynamic_cast<ui::GProgressBar*>(state.bar.get());
}

// Logs the start-up figures once the landing screen has been drawn: the first frame after the home
// window is shown (or, while its class is not bound yet, the frame after the switch was asked for).
void ReportFirstFrame(const char* screen, WindowId id) {
    // The callback has to remove itself, but its handle exists only once AddEndOfFrame returns;
    // the shared int lets it read the value afterwards.
    auto handle = std::make_shared<int>(0);
    auto frames = std::make_shared<int>(0);
    *handle = Kestro::AppEvents::AddEndOfFrame([handle, frames, screen, id] {
        const WindowInfo* info = WindowManager::Instance().GetWindowInfo(id);
        bool bound = info && info->factory;
        ++*frames;
        // An unbound window is reported on the first callback. A bound one is waited for until it
        // shows, but the 600th callback reports regardless, so the listener cannot stay for good.
        if (bound && !WinTool::IsShowing(id) && *frames < 600)
            return;
        auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                            Startup::options().processStart)
                      .count();
        uint64_t frame = engine::Engine::Current() ? engine::Engine::Current()->frames() : 0;
        LogUtil::LogFormat("start-up: first frame of the {0} after {1:.1f} ms, frame {2}, {3:.2f} s of "
                           "designed waits",
                           screen, ms, frame, Startup::designedWait());
        Kestro::AppEvents::Remove(*handle);
    });
}

} // namespace

const std::vector<std::pair<std::string, bool>>& UIPackageName::PreloadList() {
    static const std::vector<std::pair<std::string, bool>> list{{"Common", true}, {"Anim", true}, {"Home", true}};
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
    // Captures the state rather than the window, and keeps the message as a flag: if it arrives
    // before the coroutine waits for it, that wait ends at once.
    AddMessageListener(MsgType::GAME_INITIALIZED, [state = state_](const Kestro::MsgPayload&) { state->isEnterGame = true; });
}

void PreloadWindow::OnShown() {
    BaseWindow::OnShown();
    // Showing the window again must not start a second coroutine or load the packages twice.
    if (started_)
        return;
    started_ = true;
    WindowManager::Instance().CloseAllWindowWithout({WindowId::PRELOAD});
    if (Core* core = Core::Instance())
        core->StartCoroutine(PreloadFlow::Run(state_));
    if (AudioManager* audio = AudioManager::Instance())
        audio->PlayMusic("bgm");
    const auto& list = UIPackageName::PreloadList();
    for (const auto& [name, flag] : list)
        state_->_lstPreLoadPackageName.push_back(name);
    for (const auto& [name, flag] : list) {
        UITool::LoadUIPackage(
            name,
            [state = state_, total = static_cast<int>(list.size())] {
                // With the three packages of PreloadList, the third completion brings the count to
                // 3 and sets the flag, in whatever order they finish.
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
        co_await engine::WaitForSeconds(state->wait);
        // Each fixed wait is added to the designed total, so the start-up report can show it apart
        // from real work; a new fixed wait needs the same call. The waits on conditions are not
        // added.
        Startup::AddDesignedWait(state->wait);
        ++state->count;
        if (auto* bar = Bar(*state))
            bar->TweenValue(state->count * PreloadWindow::kStepValue, PreloadWindow::kStepSeconds);
    }
    if (auto* bar = Bar(*state)) {
        // A step's tween may still be running and would pull the bar back from 100 on a later
        // frame.
        ui::GTween::Kill(bar);
        bar->SetValue(100);
    }
    co_await engine::WaitForSeconds(PreloadWindow::kAfterBarSeconds);
    Startup::AddDesignedWait(PreloadWindow::kAfterBarSeconds);

    auto op = engine::SceneManager::LoadSceneAsync(Startup::kMainScene);
    if (!op) {
        Startup::Stop("The scene \"Main\" is missing.");
        co_return;
    }
    // Holding activation back lets the scene load alongside the packages without starting before
    // both are ready. The raw op pointer in the wait stays valid because op lives in the
    // coroutine's frame.
    op->SetAllowSceneActivation(false);
    co_await engine::WaitUntil([o = op.get(), st = state.get()] { return o->progress() >= 0.9f && st->isLoadingFinish; });
    op->SetAllowSceneActivation(true);
    co_await engine::WaitUntil([st = state.get()] { return st->isEnterGame; });
    co_await engine::WaitForSeconds(PreloadWindow::kAfterMainSeconds);
    Startup::AddDesignedWait(PreloadWindow::kAfterMainSeconds);
    // Re-checking the main camera has nothing to do here: the UI's view is recomputed every frame.
    Land();
    // Land comes first, so the next screen has been asked for before this one is closed.
    WinTool::CloseWindow(WindowId::PRELOAD);
    UITool::RemovePackage("Preload");
}

void PreloadFlow::Land() {
    if (UserDataMgr::Instance().Prefs().HasFinishGuide) {
        LogUtil::Log("start-up: the player lands on the home screen");
        Startup::SetLanding(Startup::Landing::Home);
        WinTool::SwitchWindow("Home", WindowId::HOME);
        ReportFirstFrame("home screen", WindowId::HOME);
    } else {
        LogUtil::Log("start-up: a new player starts the tutorial");
        Startup::SetLanding(Startup::Landing::Guide);
        // The type is set before StartGame, so the game does not start with whichever type was
        // there before.
        BlockGameMgr::Instance().SetgameType(GameType::Guide);
        BlockGameMgr::Instance().StartGame();
        ReportFirstFrame("tutorial game", WindowId::GAME);
    }
}

} // namespace kb
