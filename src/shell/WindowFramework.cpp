/*
 * Connects the WinTool facade to the window manager, the dialog manager and the package loader.
 * Install sets the backend and the hooks for sound, links, ad tips and page views; RegisterWindows
 * then runs the package binders and fills the window table that opening relies on. Requests to
 * open a window are checked with the manager first, may wait for packages or for the player's move
 * to end, and finish in the manager's Open or RefuseOpen. The state lives in the app context, and
 * Uninstall takes back what Install set so that both can run again.
 */
#include "shell/WindowFramework.h"

#include <SDL.h>

#include <memory>
#include <set>

#include "defs/App.h"
#include "defs/Messages.h"
#include "defs/WindowArgs.h"
#include "defs/platform/AdService.h"
#include "defs/platform/AnalyticsHub.h"
#include "defs/platform/Links.h"
#include "managers/audio/AudioManager.h"
#include "platform/engine/Engine.h"
#include "platform/ui/GRoot.h"
#include "platform/ui/GTween.h"
#include "shell/CommonUI.h"
#include "shell/CommonWindows.h"
#include "shell/DialogUIMgr.h"
#include "shell/UITool.h"
#include "shell/WindowManager.h"
#include "util/AppEvents.h"
#include "util/LogUtil.h"
#include "util/Message.h"

namespace kb {
namespace {

// Binders are kept by package, along with the packages whose binders have been run. The second set
// lets a binder added late catch up.
struct BinderState {
    std::map<std::string, std::vector<PackageBinders::BindAll>> binders;
    std::set<std::string> ran;
};
// The framework's state is the context's: each run (each test) starts with none.
struct FrameworkState {
    BinderState binders;
    bool registered = false;   // the window table is in the window manager
    // Far in the past, so that before the first placement the waiting time counts as long over.
    double lastPlacement = -1e9; // UI time of the last placement, for windows that wait for the move
};
FrameworkState& State() {
    return Kestro::app().Get<FrameworkState>();
}
BinderState& Binders() {
    return State().binders;
}

bool& RegisteredFlag() {
    return State().registered;
}

// Returns whether the request was dealt with; a headless run counts as success, so callers behave
// as they would after a browser opened.
bool OpenInSystemBrowser(const std::string& url) {
    // A headless run (tests, scripts) has no one at a browser: the request is logged instead.
    if (const engine::Engine* e = engine::Engine::Current(); e && e->isHeadless()) {
        Kestro::LogUtil::LogFormat("Links: {0} (headless: no browser opened)", url);
        return true;
    }
    // SDL returns 0 on success and a negative value on error, with the reason in SDL_GetError.
    if (SDL_OpenURL(url.c_str()) != 0) {
        Kestro::LogUtil::LogWarningFormat("Links: the system browser did not open {0}: {1}", url,
                                          SDL_GetError());
        return false;
    }
    return true;
}

void PlayClip(const std::string& clip) {
    // The audio manager lives on the engine's scene objects; without a running engine there is nothing
    // to play on.
    if (!engine::Engine::Current())
        return;
    if (AudioManager* audio = Kestro::app().Find<AudioManager>())
        audio->Play(clip);
}

double& LastPlacement() {
    return State().lastPlacement;
}

// Runs on each ScoreGet message, and so restarts the wait measured by OpenWindowWhenSettled.
void OnPlacement() {
    LastPlacement() = ui::UITime::Now();
}

// One row of the registration table.
struct Row {
    const char* package;
    WindowId id;
    const char* component;
    const char* windowType;
    WindowFactory factory;
    bool multiOpen;
    bool canOverlay;
};

// A package missing from the table gives an empty name, not null, so the result can always be used
// as a string.
const char* BinderName(const std::string& package) {
    static const std::map<std::string, const char*> names{
        {"Preload", "PreloadBinder"}, {"Common", "CommonBinder"}, {"Game", "GameBinder"},
        {"Home", "HomeBinder"},       {"Puzzle", "PuzzleBinder"}, {"Shop", "ShopBinder"}};
    auto it = names.find(package);
    return it == names.end() ? "" : it->second;
}

} // namespace

// ---- package binders --------------------------------------------------------------------------------

void PackageBinders::Add(const std::string& packageName, BindAll binder) {
    if (!binder)
        return;
    // If the package's turn has passed, the binder runs now. It is stored as well, so a later
    // RunFor runs it again. This is why Add and RunFor may come in either order.
    if (Binders().ran.count(packageName))
        binder();
    Binders().binders[packageName].push_back(std::move(binder));
}

void PackageBinders::RunFor(const std::string& packageName) {
    // Marked even when the package has no binders yet; otherwise one added afterwards would not
    // run.
    Binders().ran.insert(packageName);
    auto it = Binders().binders.find(packageName);
    if (it == Binders().binders.end())
        return;
    for (auto& b : it->second)
        b();
}

bool PackageBinders::HasRun(const std::string& packageName) {
    return Binders().ran.count(packageName) != 0;
}

void PackageBinders::Reset() {
    // Clears the binders and the set of packages already run, including the Common binder, which
    // Install adds again.
    Binders() = {};
}

// ---- install ----------------------------------------------------------------------------------------

void WindowFramework::Install() {
    // An existing backend, this one or another, makes the call do nothing, so hooks and listener
    // are not set twice.
    if (WinTool::HasBackend())
        return;
    WinTool::SetBackend(std::make_shared<WindowFramework>());
    PackageBinders::Add("Common", CommonBinder::BindAll);
    Kestro::app().adTipShower = [](const std::string& key) { WinTool::ShowTips(key, kAdTipSeconds); };
    platform::Links::SetOpener(OpenInSystemBrowser);
    WindowExtend::SetSoundPlayer(PlayClip);
    // Page views go to whichever analytics hub is installed at the time.
    Kestro::app().pageEventHook = [](bool isOpen, const std::string& page) {
        Kestro::app().analyticsHub.Get().SendEventPage(isOpen, page);
    };
    // The address of the placement time serves as the listener's owner key. Uninstall has to pass
    // the same address and the same "settle" name to remove it.
    Kestro::Message::AddListener<MsgType::ScoreGet>(&LastPlacement(), "settle", OnPlacement);
}

void WindowFramework::Uninstall() {
    // Windows and dialogs are cleared first, while the backend, the sound player and the page hook
    // are still in place.
    Kestro::app().Get<WindowManager>().Reset();
    Kestro::app().Get<DialogUIMgr>().Clear();
    PackageBinders::Reset();
    // Lets RegisterWindows fill the table again after the next Install.
    RegisteredFlag() = false;
    WinTool::SetBackend(nullptr);
    Kestro::app().adTipShower = {};
    platform::Links::SetOpener({});
    WindowExtend::SetSoundPlayer({});
    Kestro::app().pageEventHook = {};
    Kestro::Message::RemoveListener<MsgType::ScoreGet>(&LastPlacement(), "settle");
    LastPlacement() = -1e9;
}

double WindowFramework::lastPlacementAt() {
    return LastPlacement();
}

void WindowFramework::OpenWindowWhenSettled(WindowId windowId, const WinArgs& values,
                                            const std::vector<std::string>& packages) {
    // Settled means no finger down, nothing being dragged, and at least kSettleSeconds of UI time
    // since the last placement. After a placement at time 10, a window may open from 10 +
    // kSettleSeconds, or later if the player is already dragging the next piece. Without a root
    // only the time counts.
    auto settled = [] {
        ui::GRoot* root = ui::GRoot::inst();
        if (root && (root->isTouchDown(0) || root->draggingObject()))
            return false;
        return ui::UITime::Now() - LastPlacement() >= kSettleSeconds;
    };
    if (settled()) {
        OpenWindow(windowId, values, packages);
        return;
    }
    Kestro::LogUtil::LogFormat("{0} waits for the move to end", ToString(windowId));
    // The callback needs its own handle to remove itself, but the handle is known only once
    // AddEndOfFrame returns; the shared int carries it in. The arguments are captured by value
    // because the caller's references may be gone by the frame that opens the window.
    auto handle = std::make_shared<int>(0);
    *handle = Kestro::AppEvents::AddEndOfFrame([handle, settled, windowId, values, packages] {
        if (!settled())
            return;
        // Removed before opening, so the request is carried out once and not again on each later
        // frame.
        Kestro::AppEvents::Remove(*handle);
        // Goes through WinTool rather than this object, which the callback does not capture and so
        // need not outlive it.
        WinTool::OpenWindow(windowId, values, packages);
    });
}

bool WindowFramework::registered() {
    return RegisteredFlag();
}

void WindowFramework::RegisterWindows() {
    if (RegisteredFlag())
        return;
    // Set before the table is filled, so a call made from a binder during the loop returns at
    // once.
    RegisteredFlag() = true;
    // The two flags that end a row are multiOpen, then canOverlay. Rows of one package must stay
    // together, since the loop below runs the binders whenever the package name changes. A row
    // with {} registers its window with an empty factory. kb::SwitchWindow is qualified because
    // inside this class the plain name means the method.
    const Row rows[] = {
        {"Preload", WindowId::PRELOAD, "PreloadFrame", "PreloadWindow", {}, false, false},
        {"Preload", WindowId::INIT, "InitFrame", "InitWindow", {}, false, false},
        {"Common", WindowId::InputMask, "InputMaskFrame", "InputMaskWindow",
         MakeWindowFactory<InputMaskWindow>(), false, true},
        {"Common", WindowId::LOADING_TIP, "LoadingFrame", "LoadingTipWindow",
         MakeWindowFactory<LoadingTipWindow>(), false, true},
        {"Common", WindowId::AD_LOADING_TIP, "ADLoadingFrame", "ADLoadingTipWindow",
         MakeWindowFactory<ADLoadingTipWindow>(), false, true},
        {"Common", WindowId::TIPS, "TipFrame", "TipWindow", MakeWindowFactory<TipWindow>(), true, true},
        {"Common", WindowId::InputDialog, "InputDialog", "InputWindow", MakeWindowFactory<InputWindow>(),
         true, true},
        {"Common", WindowId::DIALOG, "DialogFrame", "DialogWindow", MakeWindowFactory<DialogWindow>(), true,
         true},
        {"Common", WindowId::SwitchWindow, "ChangeWindowFrame", "SwitchWindow",
         MakeWindowFactory<kb::SwitchWindow>(), true, true},
        {"Common", WindowId::SETTING, "SettingFrame", "SettingWindow", {}, true, true},
        {"Common", WindowId::RewardGet, "RewardFrame", "RewardWindow", {}, true, true},
        {"Common", WindowId::IDFA, "IDFAFrame", "IDFAWindow", {}, true, true},
        {"Game", WindowId::GAME, "GameFrame", "GameWindow", {}, false, false},
        {"Game", WindowId::TEST_BLOCK, "TestBlockFrame", "TestBlockWindow", {}, false, false},
        {"Game", WindowId::HIGH_SCORE, "ScoreFrame", "ScoreWindow", {}, true, true},
        {"Game", WindowId::GAME_FAILED, "GameFailedFrame", "GameFaildWindow", {}, true, true},
        {"Home", WindowId::HOME, "HomeFrame", "HomeWindow", {}, false, false},
        {"Puzzle", WindowId::PuzzlePromote, "PuzzlePromoteFrame", "PuzzlePromoteWindow", {}, false, true},
        {"Puzzle", WindowId::PuzzleGame, "PuzzleGameFrame", "PuzzleGameWindow", {}, false, false},
        {"Puzzle", WindowId::PuzzleHintAd, "PuzzleHintADFrame", "PuzzleHintAdWindow", {}, false, false},
        {"Puzzle", WindowId::PuzzleSuccess, "PuzzleSuccessFrame", "PuzzleSuccessWindow", {}, false, false},
        {"Puzzle", WindowId::PuzzleFailed, "PuzzleFailFrame", "PuzzleFaliedWindow", {}, false, false},
        {"Puzzle", WindowId::PuzzleReward, "PuzzleRewardFrame", "PuzzleRewardWindow", {}, false, false},
        {"Puzzle", WindowId::PuzzlePush, "PuzzlePushFrame", "PuzzlePushWindow", {}, false, false},
        {"Shop", WindowId::ShopMain, "ShopMainFrame", "ShopMainWindow", {}, false, false},
    };
    WindowManager& wm = Kestro::app().Get<WindowManager>();
    std::string lastPackage;
    for (const Row& r : rows) {
        // Compares text, as lastPackage is a std::string. The six groups of rows give six RunFor
        // calls, each before the first window of its package is registered.
        if (r.package != lastPackage) {
            lastPackage = r.package;
            PackageBinders::RunFor(lastPackage);
        }
        wm.Register(r.id, r.package, BinderName(r.package), r.component, r.windowType, r.factory, r.multiOpen,
                    r.canOverlay);
    }
}

// ---- the facade -------------------------------------------------------------------------------------

void WindowFramework::OpenWindow(WindowId windowId, const WinArgs& values,
                                 const std::vector<std::string>& packages) {
    WindowManager& wm = Kestro::app().Get<WindowManager>();
    std::string why;
    // Asked before any package is loaded, so a window that cannot be made costs no loading and
    // shows no loading tip.
    if (!wm.CanMake(windowId, &why)) {
        wm.RefuseOpen(windowId, why);
        return;
    }
    if (packages.empty()) {
        wm.Open(windowId, values);
        return;
    }
    ShowLoadingTips(false);
    struct Wait {
        size_t left = 0;
        std::string failed; // the first package that did not load
    };
    // Shared by the callbacks, which may run after this method has returned.
    auto wait = std::make_shared<Wait>();
    // The full count is set before the loop because LoadUIPackage answers at once for a loaded
    // package. With two packages, the first already loaded, left goes from 2 to 1 inside the loop
    // and the window waits for the second. Counting up in the loop instead would reach 0 at the
    // first answer and open too early.
    wait->left = packages.size();
    for (const std::string& pkg : packages) {
        // A lambda has no identity for the loader, so it is not dropped as a duplicate. A package
        // listed twice therefore still answers twice, and left reaches 0.
        UITool::LoadUIPackage(pkg, [wait, pkg, windowId, values](bool loaded) {
            // A failure does not end the wait: the remaining packages still report, and the
            // refusal names the first one that failed.
            if (!loaded && wait->failed.empty())
                wait->failed = pkg;
            if (--wait->left > 0)
                return;
            // The last answer closes the tip for success and failure alike, before the window
            // opens or is refused.
            WinTool::CloseLoadingTips(false);
            if (!wait->failed.empty())
                Kestro::app().Get<WindowManager>().RefuseOpen(windowId, "its package " + wait->failed +
                                                                            " could not be loaded");
            else
                Kestro::app().Get<WindowManager>().Open(windowId, values);
        });
    }
}

void WindowFramework::SwitchWindow(const std::string& packageName, WindowId windowId, const WinArgs& values) {
    TrySwitchWindow(packageName, windowId, values);
}

// True means the switch has been started, not that the target is on screen: the transition window
// gets the package, the target and its arguments and carries on from there. The target is checked
// first, so a window that cannot be made is refused before the transition covers the screen. NONE
// skips the check, as there is no target to make.
bool WindowFramework::TrySwitchWindow(const std::string& packageName, WindowId windowId,
                                      const WinArgs& values) {
    WindowManager& wm = Kestro::app().Get<WindowManager>();
    std::string why;
    if (windowId != WindowId::NONE && !wm.CanMake(windowId, &why)) {
        wm.RefuseOpen(windowId, why);
        return false;
    }
    wm.Open(WindowId::SwitchWindow, SwitchArgs{packageName, windowId, values});
    return true;
}

void WindowFramework::CloseWindow(WindowId windowId) {
    Kestro::app().Get<WindowManager>().Close(windowId, false);
}

bool WindowFramework::IsShowing(WindowId windowId) const {
    return Kestro::app().Get<WindowManager>().IsOpened(windowId);
}

void WindowFramework::ShowTips(const std::string& content, float duration) {
    Kestro::app().Get<WindowManager>().Open(WindowId::TIPS, TipArgs{content, duration});
}

// Dialogs go through DialogUIMgr instead of straight to the window manager. The caller's info is
// const, so the default page name "DIALOG" is filled in on a copy.
void WindowFramework::ShowDialog(const DialogInfo& info) {
    DialogInfo copy = info;
    if (copy.page.empty())
        copy.page = "DIALOG";
    Kestro::app().Get<DialogUIMgr>().ShowDialog(copy);
}

// The ad tip and the plain tip are separate windows, so CloseLoadingTips needs the same isAd value
// to close the one opened here.
void WindowFramework::ShowLoadingTips(bool isAd) {
    Kestro::app().Get<WindowManager>().Open(isAd ? WindowId::AD_LOADING_TIP : WindowId::LOADING_TIP);
}

void WindowFramework::CloseLoadingTips(bool isAd) {
    Kestro::app().Get<WindowManager>().Close(isAd ? WindowId::AD_LOADING_TIP : WindowId::LOADING_TIP, false);
}

// No count of requests is kept here: HideInputMask asks for the mask to close however many times
// it was shown.
void WindowFramework::ShowInputMask() {
    Kestro::app().Get<WindowManager>().Open(WindowId::InputMask);
}

void WindowFramework::HideInputMask() {
    Kestro::app().Get<WindowManager>().Close(WindowId::InputMask, false);
}

} // namespace kb
