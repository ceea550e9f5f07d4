/*
 * Forwards the static window calls to the one backend held by the current app context. Most calls
 * fetch it through Backend(), which logs a warning and gives nullptr when none is installed, so
 * the call does nothing. HasBackend and IsShowing read the slot directly and stay silent. Because
 * the slot belongs to the context, making another context current also changes which backend
 * answers.
 */
#include "defs/WinTool.h"

#include "defs/App.h"
#include "util/LogUtil.h"

namespace kb {
namespace {
// Kept in the app context: each context (each test) starts with it empty.
namespace {
// The context finds its objects by type, so the pointer is wrapped in a struct of its own. Get
// makes it on first use, with a null backend.
struct BackendSeam {
    std::shared_ptr<WinToolBackend> backend;
};
} // namespace
// Returns a reference so that SetBackend can assign through it.
std::shared_ptr<WinToolBackend>& Slot() {
    return Kestro::app().Get<BackendSeam>().backend;
}

// The backend, or nullptr with a warning naming the call that had nowhere to go.
WinToolBackend* Backend(const char* call, WindowId id = WindowId::NONE) {
    // The raw pointer is borrowed: the slot's shared_ptr keeps the backend alive, so callers use
    // it at once and do not store it.
    if (auto& b = Slot())
        return b.get();
    Kestro::LogUtil::LogWarningFormat("WinTool.{0}({1}): no window framework installed, ignored", call,
                                      ToString(id));
    return nullptr;
}
} // namespace

// Reached from WinArgs::Get only when arguments were given but hold another type; empty arguments
// give the defaults without a log line.
void WinArgs::LogMismatch(WindowId reader, const std::type_info& given) {
    Kestro::LogUtil::LogErrorFormat("window {0} was opened with arguments of another window ({1}); it opens "
                                    "with its defaults",
                                    ToString(reader), given.name());
}

void WinTool::SetBackend(std::shared_ptr<WinToolBackend> backend) {
    Slot() = std::move(backend);
}
bool WinTool::HasBackend() {
    return Slot() != nullptr;
}

void WinTool::RegisterWindows() {
    if (auto* b = Backend("RegisterWindows"))
        b->RegisterWindows();
}

void WinTool::OpenWindow(WindowId windowId, const WinArgs& values) {
    OpenWindow(windowId, values, {});
}

void WinTool::OpenWindow(WindowId windowId, const WinArgs& values, const std::vector<std::string>& packages) {
    if (auto* b = Backend("OpenWindow", windowId))
        b->OpenWindow(windowId, values, packages);
}

void WinTool::OpenWindowWhenSettled(WindowId windowId, const WinArgs& values,
                                    const std::vector<std::string>& packages) {
    if (auto* b = Backend("OpenWindowWhenSettled", windowId))
        b->OpenWindowWhenSettled(windowId, values, packages);
}

bool WinTool::SwitchWindow(const std::string& packageName, WindowId windowId, const WinArgs& values) {
    // Uses the Try form because it can report a refusal. Without a backend the answer is also
    // false, so a caller keeps its own window open.
    if (auto* b = Backend("SwitchWindow", windowId))
        return b->TrySwitchWindow(packageName, windowId, values);
    return false;
}

void WinTool::CloseWindow(WindowId windowId) {
    if (auto* b = Backend("CloseWindow", windowId))
        b->CloseWindow(windowId);
}

bool WinTool::IsShowing(WindowId windowId) {
    auto& b = Slot();
    return b && b->IsShowing(windowId);
}

void WinTool::ShowTips(const std::string& content, float duration) {
    if (auto* b = Backend("ShowTips", WindowId::TIPS))
        b->ShowTips(content, duration);
}

void WinTool::ShowDialog(const std::string& titleTxt, const std::string& infoTxt, DialogType dialogType,
                         const std::string& yesTitle, std::function<void()> onYesAction,
                         const std::string& noTitle, std::function<void()> onNoAction,
                         const std::string& page) {
    // The values follow DialogInfo's member order. Several are plain strings, so a swapped pair
    // would still compile.
    ShowDialog(DialogInfo{titleTxt, infoTxt, dialogType, yesTitle, std::move(onYesAction), noTitle,
                          std::move(onNoAction), page});
}

void WinTool::ShowDialog(DialogInfo info) {
    // Filled in here because both overloads pass through this one; info is a copy, so the caller's
    // record stays unchanged.
    if (info.page.empty())
        info.page = "DIALOG";
    if (auto* b = Backend("ShowDialog", WindowId::DIALOG))
        b->ShowDialog(info);
}

void WinTool::ShowLoadingTips(bool isAd) {
    // The id only names the window in the warning; the backend gets the isAd flag itself.
    WindowId id = isAd ? WindowId::AD_LOADING_TIP : WindowId::LOADING_TIP;
    if (auto* b = Backend("ShowLoadingTips", id))
        b->ShowLoadingTips(isAd);
}

void WinTool::CloseLoadingTips(bool isAd) {
    WindowId id = isAd ? WindowId::AD_LOADING_TIP : WindowId::LOADING_TIP;
    if (auto* b = Backend("CloseLoadingTips", id))
        b->CloseLoadingTips(isAd);
}

void WinTool::ShowHideLoading(bool show, bool isAd) {
    if (show)
        ShowLoadingTips(isAd);
    else
        CloseLoadingTips(isAd);
}

void WinTool::ShowInputMask() {
    if (auto* b = Backend("ShowInputMask", WindowId::InputMask))
        b->ShowInputMask();
}

void WinTool::HideInputMask() {
    if (auto* b = Backend("HideInputMask", WindowId::InputMask))
        b->HideInputMask();
}

} // namespace kb
