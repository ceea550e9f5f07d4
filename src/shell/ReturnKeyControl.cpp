/*
 * Decides what the back key does, from the outermost layer inwards: a showing ad, a platform
 * screen, then the top window of the UI. A window below full-screen rank is asked through
 * OnBackKey, while a full-screen one, or none at all, leads to the quit question. A flag in the
 * app context stops that question from being asked twice.
 */
#include "shell/ReturnKeyControl.h"

#include "defs/App.h"
#include "defs/WinTool.h"
#include "defs/platform/AdService.h"
#include "defs/platform/PlatformScreen.h"
#include "platform/engine/Application.h"
#include "platform/engine/Input.h"
#include "platform/ui/GRoot.h"
#include "shell/DialogUIMgr.h"
#include "shell/WindowExtend.h"
#include "util/LogUtil.h"

namespace kb {
namespace {

// The exit dialog's state is the context's.
struct ExitDialogState {
    bool pending = false;
};
bool& Pending() {
    return Kestro::app().Get<ExitDialogState>().pending;
}
} // namespace

bool ReturnKeyControl::pending() {
    return Pending();
}

void ReturnKeyControl::ResetForTests() {
    Pending() = false;
}

void ReturnKeyControl::Update() {
    Check();
}

void ReturnKeyControl::Check() {
    if (engine::Input::GetKeyDown(engine::kKeyBack))
        Press();
}

// Lists the screens that back does not close. It goes by window id and is separate from a window's
// fitType, so a new main screen has to be added here to get the quit question.
bool ReturnKeyControl::IsFullScreen(WindowId id) {
    switch (id) {
    case WindowId::HOME:
    case WindowId::GAME:
    case WindowId::PuzzleGame:
    case WindowId::TEST_BLOCK:
    case WindowId::PRELOAD:
    case WindowId::INIT:
        return true;
    default:
        return false;
    }
}

WindowExtend* ReturnKeyControl::TopWindow() {
    ui::GRoot* root = ui::GRoot::inst();
    if (!root)
        return nullptr;
    auto windows = root->Windows();
    // Walks from the end of the list, where the topmost window is. Tips are passed over so that a
    // passing message does not take the key from the window beneath it; windows not showing are
    // skipped too.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        auto* w = dynamic_cast<WindowExtend*>(*it);
        if (!w || !w->isShowing() || w->windowId() == WindowId::TIPS)
            continue;
        return w;
    }
    return nullptr;
}

void ReturnKeyControl::Press() {
    // While an ad shows, the press is dropped, so nothing underneath changes unseen.
    if (Kestro::app().adService.Get().IsShowingAd())
        return;
    // A platform screen over the game takes the key (it closes, the game stays as it was).
    if (platform::PlatformScreen::Back()) {
        Kestro::LogUtil::Log("ReturnKeyControl: back closed the platform screen");
        return;
    }
    WindowExtend* top = TopWindow();
    // Tested before OnBackKey, so the listed screens are not asked themselves.
    if (!top || IsFullScreen(top->windowId())) {
        AskToQuit();
        return;
    }
    switch (top->windowId()) {
    // Something is under way (a screen change, a load): a tap would not reach anything either.
    case WindowId::InputMask:
    case WindowId::SwitchWindow:
    case WindowId::LOADING_TIP:
    case WindowId::AD_LOADING_TIP:
        return;
    default:
        break;
    }
    switch (top->OnBackKey()) {
    case BackKeyResult::Handled:
        break;
    case BackKeyResult::Ignored:
        Kestro::LogUtil::LogFormat("ReturnKeyControl: back ignored while {0} moves",
                                   ToString(top->windowId()));
        break;
    case BackKeyResult::AskToQuit:
        // The question would wait in the dialog queue behind a dialog on screen and pop up after it.
        if (Kestro::app().Get<DialogUIMgr>().curShowWindowId() != WindowId::NONE) {
            Kestro::LogUtil::LogFormat("ReturnKeyControl: back ignored, {0} offers nothing to close",
                                       ToString(top->windowId()));
            break;
        }
        AskToQuit();
        break;
    }
}

void ReturnKeyControl::AskToQuit() {
    if (Pending())
        return;
    // An installed taker may use the press for something else by returning true. It runs before
    // the flag is set, so a taken press leaves the next one free to ask.
    if (auto& taker = Kestro::app().backTaker; taker && taker())
        return;
    // Set before the dialog is requested, so further presses do not ask for a second one while it
    // waits or shows. The no action clears it, and DialogWindow runs that action whenever it
    // closes without a yes.
    Pending() = true;
    WinTool::ShowDialog(
        "func_txt_info", "keyBack_info", DialogType::YesNo, "confirm",
        [] {
            Kestro::LogUtil::Log("ReturnKeyControl: the player chose to quit");
            engine::Application::Quit();
        },
        "cancel", [] { Pending() = false; }, "DIALOG_EXIT");
}

} // namespace kb
